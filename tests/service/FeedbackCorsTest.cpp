// zavrel-feedback and web pages: --allow-origin, against the real program on
// a free loopback port, asked as a browser asks (a preflight, then the post).
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "service/ServiceOptions.h"
#include "support/FeedbackService.h"
#include "support/TestWorld.h"

namespace {

using testsupport::FeedbackServiceProcess;

constexpr const char* formType = "application/x-www-form-urlencoded";
constexpr const char* token = "cors-3b1d-token";
// Nothing connects to this address; it is only named in the option and sent as the Origin header.
constexpr const char* page = "http://127.0.0.1:8000";

// Each test has its own folder, database and service process. Start comes first, since the address
// the other helpers use is that of the running service.
class FeedbackCorsTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free one. The body limit of 4096 bytes is what a later test
    // goes past with 5000. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    void Start(std::vector<std::string> extra) {
        dir.Write("token", std::string(token) + "\n");
        std::vector<std::string> args{"--listen",     "127.0.0.1:0",     "--db",       dir.File("feedback.db"),
                                      "--token-file", dir.File("token"), "--max-body", "4096"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service.Start(args)) << service.Output();
    }
    // A new client, and so a new connection, for each request; no request depends on the one
    // before it through a kept connection.
    httplib::Client Client() const {
        httplib::Client client(service.BaseUrl());
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        return client;
    }
    // What a browser sends before a page's post with the game's headers.
    httplib::Result Preflight(const std::vector<std::string>& origins) {
        httplib::Headers headers{{"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "content-type,idempotency-key"}};
        // The headers are a multimap: two origins are sent as two Origin headers, and an empty
        // list sends none.
        for (const std::string& origin : origins) headers.emplace("Origin", origin);
        return Client().Options("/api/feedback", headers);
    }
    httplib::Result Post(const std::vector<std::string>& origins, const std::string& key,
                         std::optional<std::string> body = std::nullopt) {
        // The key is what makes two posts the same request to the service. Without a `body` a
        // valid record is sent as a form; a given one goes out exactly as it is.
        httplib::Headers headers{{"Idempotency-Key", key}};
        for (const std::string& origin : origins) headers.emplace("Origin", origin);
        std::string form =
            body ? *body : engine::HttpClient::FormEncode(testsupport::FeedbackRecordJson("p@mail.test").dump());
        return Client().Post("/api/feedback", headers, form, formType);
    }
    // Counts through the service's own listing, read with the token. An answer that is not an
    // array counts as 0, so a failed listing shows up as a wrong count.
    std::size_t Stored() {
        nlohmann::json all = testsupport::ListFeedback(service.BaseUrl(), token);
        return all.is_array() ? all.size() : 0;
    }

    // Declared before the service, so it is destroyed after it and the database's folder outlives
    // the process object.
    testsupport::TempDir dir;
    FeedbackServiceProcess service;
};

// None of the headers that let a page read an answer.
void ExpectNoCors(const httplib::Response& res) {
    // Vary is not in this list, because a refused origin gets it too when the option is set.
    for (const char* name : {"Access-Control-Allow-Origin", "Access-Control-Allow-Methods",
                             "Access-Control-Allow-Headers", "Access-Control-Expose-Headers"})
        EXPECT_FALSE(res.has_header(name)) << name << ": " << res.get_header_value(name);
}

TEST_F(FeedbackCorsTest, AnAllowedPagesPreflightAndPostsAreAnswered) {
    Start({"--allow-origin", page, "--allow-origin=HTTPS://Play.Example:443"});
    // As browsers send an origin: lower case, no default port.
    for (const char* origin : {page, "https://play.example"}) {
        SCOPED_TRACE(origin);
        auto res = Preflight({origin});
        // True when any answer came, whatever its status; without one there is nothing to read
        // below.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 204);
        // The answer names the one origin that asked, not the whole list, since the header can
        // hold only one.
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), origin);
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "POST");
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Content-Type, Idempotency-Key");
        EXPECT_FALSE(res->get_header_value("Access-Control-Max-Age").empty());
        // Tells a cache that this answer is for this origin and must not be served to another.
        EXPECT_EQ(res->get_header_value("Vary"), "Origin");
        EXPECT_EQ(res->body, "");
        EXPECT_FALSE(res->has_header("Content-Type")) << "no body to have a type";
    }

    auto stored = Post({page}, "cors-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200) << stored->body;
    EXPECT_EQ(stored->get_header_value("Access-Control-Allow-Origin"), page);
    EXPECT_EQ(stored->get_header_value("Vary"), "Origin");
    // The page's outbox reads when to try again and which request it was.
    EXPECT_EQ(stored->get_header_value("Access-Control-Expose-Headers"), "Retry-After, X-Request-Id");
    // The same key again, as when a page never saw the first answer: it is told the record is
    // there, and no second one is made.
    auto again = Post({page}, "cors-1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, R"({"status":"already stored"})");
    EXPECT_EQ(again->get_header_value("Access-Control-Allow-Origin"), page);

    // A refusal is the page's to read too.
    for (const std::string& body : {std::string("nonsense"), std::string(5000, 'a')}) {
        // The first body is no valid form and the second is over the 4096-byte limit, so they are
        // refused for different reasons. Both refusals must carry the header, or the page could
        // not see why it was turned down.
        auto refused = Post({page}, "cors-refused", body);
        ASSERT_TRUE(refused);
        EXPECT_GE(refused->status, 400);
        EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), page) << refused->status;
    }
    // Four posts, one record: the repeat and the two refusals added nothing.
    EXPECT_EQ(Stored(), 1u);
}

TEST_F(FeedbackCorsTest, APageOfAnyOtherOriginGetsNoCorsHeaders) {
    Start({"--allow-origin", page});
    const std::vector<std::vector<std::string>> others = {
        {"http://127.0.0.1:8001"},  // another port
        {"http://localhost:8000"},  // another host name for the same place
        {"https://127.0.0.1:8000"}, // another scheme
        {"null"},                   // a sandboxed page or a file
        {"http://127.0.0.1:8000/"}, // not an origin
        {"http://127.0.0.1:8000.evil.example"},
        {page, "http://127.0.0.1:8001"}, // two: which one is asking?
        {},                              // not a browser's cross-origin request at all
    };
    // Gives each post a key of its own, "other-0" to "other-7"; with a shared key the later ones
    // would be taken for repeats and the count at the end would be 1.
    int key = 0;
    for (const auto& origins : others) {
        SCOPED_TRACE(origins.empty() ? "no Origin" : origins.back());
        auto preflight = Preflight(origins);
        ASSERT_TRUE(preflight);
        EXPECT_EQ(preflight->status, 405) << "as any OPTIONS";
        ExpectNoCors(*preflight);
        EXPECT_EQ(preflight->get_header_value("Vary"), "Origin") << "the answer depends on who asks";

        // Not a browser's rule to enforce here: the post is stored, its page may not read it.
        auto post = Post(origins, "other-" + std::to_string(key++));
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 200) << post->body;
        ExpectNoCors(*post);
        EXPECT_EQ(post->get_header_value("Vary"), "Origin");
    }
    // Only posts depend on the origin.
    auto health = Client().Get("/healthz", {{"Origin", page}});
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    ExpectNoCors(*health);
    EXPECT_FALSE(health->has_header("Vary"));
    // One record for each of the eight cases, the one without an Origin included.
    EXPECT_EQ(Stored(), others.size());
}

TEST_F(FeedbackCorsTest, WithoutTheOptionNothingChanges) {
    // The page asks as in the first test, but no origin is allowed. Vary must be absent here,
    // unlike for a refused origin, because the answer no longer depends on who asks.
    Start({});
    auto preflight = Preflight({page});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 405);
    EXPECT_EQ(preflight->get_header_value("Allow"), "GET, HEAD, POST");
    EXPECT_EQ(preflight->get_header_value("Content-Type"), "application/json");
    ExpectNoCors(*preflight);
    EXPECT_FALSE(preflight->has_header("Vary"));
    auto post = Post({page}, "plain-1");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    ExpectNoCors(*post);
    EXPECT_FALSE(post->has_header("Vary"));
}

TEST(FeedbackCorsOptions, WhatIsNotAnOriginIsAUsageError) {
    // Each value breaks one rule: a scheme that is missing or not http or https, anything after
    // the host and port, a user name, a bad port, or a bad host. Ports 0 and 65536 lie just
    // outside the valid 1 to 65535. "null" and "*" are refused too, though both can appear in CORS
    // headers.
    for (const char* value : {"play.example",
                              "http://",
                              "http://play.example/",
                              "http://play.example/game",
                              "http://play.example?x=1",
                              "http://play.example#top",
                              "http://user@play.example",
                              "ftp://play.example",
                              "http://play.example:0",
                              "http://play.example:65536",
                              "http://play.example:",
                              "http://play.example:80x",
                              "http://play.example:8080:1",
                              "http://[::1",
                              "http://[nonsense]:80",
                              "http://pl ay.example",
                              "http://play..example",
                              "http://-play.example",
                              "http://play.example.",
                              "http://pläy.example",
                              "null",
                              "*"}) {
        SCOPED_TRACE(value);
        // The program has to end by itself with status 2, and without "listening on" in its
        // output: a bad value stops it before it serves anyone.
        auto exit = FeedbackServiceProcess::RunToEnd({"--allow-origin", value});
        EXPECT_EQ(exit.code, 2);
        EXPECT_NE(exit.err.find("--allow-origin: '" + std::string(value) + "' is not an origin"), std::string::npos)
            << exit.err;
        EXPECT_NE(exit.err.find("Usage: zavrel-feedback"), std::string::npos);
        EXPECT_EQ(exit.err.find("listening on"), std::string::npos);
    }
    // An option with nothing after it gets its own message, as there is no value to quote.
    auto missing = FeedbackServiceProcess::RunToEnd({"--allow-origin"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("--allow-origin needs"), std::string::npos) << missing.err;

    // Repeated, they add up, each once, as browsers write them.
    auto parsed = feedback::ServiceOptions::Parse({"--allow-origin", "HTTP://Play.Example:80",
                                                   "--allow-origin=https://[::1]:8443", "--allow-origin",
                                                   "http://play.example", "--allow", "http://127.0.0.1:8000"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.allowedOrigins,
              (std::vector<std::string>{"http://play.example", "https://[::1]:8443", "http://127.0.0.1:8000"}));
}

} // namespace
