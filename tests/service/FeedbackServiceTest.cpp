// zavrel-feedback end to end: the real program on a free loopback port, with
// its own token file in a temporary folder and its own database, on each
// store: a SQLite file there, and a database of the test PostgreSQL server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "service/ServiceOptions.h"
#include "support/FeedbackService.h"
#include "support/TestCertificate.h"
#include "support/TestPostgres.h"
#include "support/TestWorld.h"

namespace {

using testsupport::FeedbackRecordJson;
using testsupport::FeedbackServiceProcess;

// Post sends this type unless a test names another; the same valid body sent as application/json
// is answered 415.
constexpr const char* formType = "application/x-www-form-urlencoded";
// StartService writes it to the token file, List sends it as the bearer token, and the log test
// searches the output for it. The prefix case cuts it to 5 characters, so it must stay longer than
// that.
constexpr const char* operatorToken = "op-7f3a9c1e-token";

// The game's form body for a record.
std::string FormBody(const nlohmann::ordered_json& record) { return engine::HttpClient::FormEncode(record.dump()); }

using testsupport::Store;

// Runs each TEST_P once per store. A test that needs the usual service calls StartService itself,
// so that it can add options or write files first; others start services of their own.
class FeedbackServiceTest : public ::testing::TestWithParam<Store> {
protected:
    // For SQLite the pointer stays null, and that null is what Db and OtherDb test to choose a
    // file in a folder instead.
    void SetUp() override {
        if (GetParam() == Store::PostgreSQL) database = testsupport::TestDatabase();
    }

    // Token file with the operators' token (a trailing line break, as an
    // editor leaves it), then the service on any free port.
    void StartService(std::vector<std::string> extra = {}) {
        // A second call writes the same token and names the same database, which is how a test
        // restarts the service on the records it already has.
        dir.Write("token", std::string(operatorToken) + "\n");
        // Port 0 lets the system choose a free port, so the tests must take the address from
        // BaseUrl or Port after the start.
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db", Db(), "--token-file", dir.File("token")};
        // The extra options come last, and the last of a repeated option counts, so a test can
        // also replace a default such as --listen here.
        args.insert(args.end(), extra.begin(), extra.end());
        // A fatal assertion returns from this helper only, which is why it must be void; the
        // service's output is shown as the reason for a failed start.
        ASSERT_TRUE(service.Start(args)) << service.Output();
    }
    // The test's database.
    std::string Db() const { return database ? database->Uri() : dir.File("feedback.db"); }
    // A database for another service of the test: a file in `folder`, or
    // the test's PostgreSQL database (the server keeps one per test).
    std::string OtherDb(const testsupport::TempDir& folder) const {
        // With PostgreSQL the folder is ignored, so the services started one after another in a
        // test's loop share one database. Tests built on this should check answers, not the number
        // of rows, which would differ between the stores.
        return database ? database->Uri() : folder.File("feedback.db");
    }

    // Sends one request over a client of its own. The result is empty if no HTTP answer came, so
    // callers assert it before they read the status.
    httplib::Result Post(const std::string& body, std::optional<std::string> key = std::nullopt,
                         const std::string& contentType = formType) {
        httplib::Headers headers;
        // Without a key the header is left out altogether; it is not sent empty.
        if (key) headers.emplace("Idempotency-Key", *key);
        return Client().Post("/api/feedback", headers, body, contentType.c_str());
    }
    // Makes a new client for the running service. The timeouts turn a service that hangs into an
    // empty result instead of a test that waits on.
    httplib::Client Client() const {
        httplib::Client client(service.BaseUrl());
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        return client;
    }
    // Gives the records as an array in the order they were stored, with the members key, record
    // and receivedAt; the key is null for a record posted without one.
    nlohmann::json List() { return testsupport::ListFeedback(service.BaseUrl(), operatorToken); }

    // Members are destroyed in reverse order: the service object first, then the database, then
    // the folder. Keep the service last, since its process uses the other two.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::PostgresDatabase> database;
    FeedbackServiceProcess service;
};

// The last argument names the variants, so a test appears as
// Stores/FeedbackServiceTest.Name/SQLite and can be filtered by store.
INSTANTIATE_TEST_SUITE_P(Stores, FeedbackServiceTest, ::testing::Values(Store::SQLite, Store::PostgreSQL),
                         [](const ::testing::TestParamInfo<Store>& paramInfo) {
                             // GoogleTest accepts only letters, digits and underscores in such a
                             // name.
                             return paramInfo.param == Store::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST_P(FeedbackServiceTest, AKeyIsStoredOnceAndRequestsWithoutOneEachTime) {
    StartService();
    const auto first = FeedbackRecordJson("first@mail.com");
    const auto other = FeedbackRecordJson("other@mail.com");

    // The second pass repeats key and record exactly; it must get 200 like the first, yet add no
    // row.
    for (int i = 0; i < 2; ++i) {
        auto res = Post(FormBody(first), "key-1");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
    // With no key the service cannot tell a repeat from a new record, so these two equal posts
    // become two rows.
    for (int i = 0; i < 2; ++i) {
        auto res = Post(FormBody(other));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
    // The same key with another record is a client's mistake, not a repeat.
    auto conflict = Post(FormBody(other), "key-1");
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->status, 409);

    nlohmann::json list = List();
    ASSERT_TRUE(list.is_array());
    // One row for key-1 and two without a key; the 409 added nothing.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["key"], "key-1");
    // The record was built as ordered JSON. Parsing it again as plain json sorts the members, so
    // the comparison does not depend on their order.
    EXPECT_EQ(list[0]["record"].dump(), nlohmann::json::parse(first.dump()).dump());
    EXPECT_TRUE(list[1]["key"].is_null());
    EXPECT_TRUE(list[2]["key"].is_null());
    EXPECT_EQ(list[2]["record"]["email"], "other@mail.com");
    // The whole string must match: exactly three digits of milliseconds and a Z, so an offset such
    // as +00:00 would fail.
    const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (const auto& row : list) EXPECT_TRUE(std::regex_match(row["receivedAt"].get<std::string>(), utc)) << row;
}

// Each of the 8 clients sends the shared key once and 15 keys of its own: 8 * 16 = 128 answers of
// 200, but 8 * 15 + 1 = 121 rows.
TEST_P(FeedbackServiceTest, ManyClientsAtOnceAreAllStoredAndASharedKeyOnce) {
    StartService();
    constexpr int clients = 8, each = 15;
    // The threads only count successes; a failed request leaves the sum short, and the main thread
    // reports it after the joins.
    std::atomic<int> answered200{0};
    // Holds the threads back until they have all been created, so that their first posts, on the
    // shared key, overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // The loop variable c is captured by value because it changes while the threads run; the
        // rest is captured by reference and must outlive the joins.
        threads.emplace_back([&, c] {
            // A client per thread gives each its own connection, so the requests really run side
            // by side.
            httplib::Client client = Client();
            while (!go) std::this_thread::yield();
            // All clients race on one key first, then post keys of their own.
            auto shared = client.Post("/api/feedback", {{"Idempotency-Key", "shared"}},
                                      FormBody(FeedbackRecordJson("shared@mail.com")), formType);
            if (shared && shared->status == 200) ++answered200;
            for (int i = 0; i < each; ++i) {
                // Client 3's eighth key is c3-7; no two clients can build the same one.
                std::string key = "c" + std::to_string(c) + "-" + std::to_string(i);
                auto res = client.Post("/api/feedback", {{"Idempotency-Key", key}},
                                       FormBody(FeedbackRecordJson(key + "@mail.com")), formType);
                if (res && res->status == 200) ++answered200;
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(answered200, clients * (each + 1));

    nlohmann::json list = List();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(clients * each + 1));
    std::set<std::string> keys;
    for (const auto& row : list) keys.insert(row["key"].get<std::string>());
    // As many different keys as rows means that no key was stored twice, the shared one included.
    EXPECT_EQ(keys.size(), list.size());
}

TEST_P(FeedbackServiceTest, TheListingNeedsTheBearerToken) {
    StartService();
    // With a record in the store, a 401 that leaked the listing would show its email, and the
    // right token has something to return.
    ASSERT_EQ(Post(FormBody(FeedbackRecordJson("a@mail.com")))->status, 200);
    struct Case {
        const char* name;
        // Nothing here means that no Authorization header is sent, which differs from a header
        // with an empty value.
        std::optional<std::string> authorization;
        int status;
    } cases[] = {
        {"none", std::nullopt, 401},
        {"wrong token", "Bearer not-the-token", 401},
        {"token with more after it", std::string("Bearer ") + operatorToken + "x", 401},
        {"a prefix of the token", std::string("Bearer ") + std::string(operatorToken).substr(0, 5), 401},
        {"no scheme", std::string(operatorToken), 401},
        {"another scheme", std::string("Basic ") + operatorToken, 401},
        {"scheme only", "Bearer", 401},
        {"right", std::string("Bearer ") + operatorToken, 200},
        {"scheme in lower case", std::string("bearer ") + operatorToken, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (c.authorization) headers.emplace("Authorization", *c.authorization);
        auto res = Client().Get("/api/feedback", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 401) {
            // rfind from position 0 tests the start only, so parameters may follow the scheme.
            EXPECT_EQ(res->get_header_value("WWW-Authenticate").rfind("Bearer", 0), 0u);
            EXPECT_EQ(res->body.find("a@mail.com"), std::string::npos);
        } else {
            EXPECT_EQ(nlohmann::json::parse(res->body)["records"].size(), 1u);
        }
    }
}

TEST_P(FeedbackServiceTest, WithoutATokenTheListingIsOffAndPostsStillWork) {
    struct Case {
        const char* name;
        std::optional<std::string> tokenFileText; // nothing: no --token-file
        // Passes a path in the new folder where no file was written.
        bool passMissingFile;
    } cases[] = {
        {"no token file given", std::nullopt, false},
        {"an empty token file", " \n\t\n", false},
        {"a token file that does not exist", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps an earlier token file out of the next one. It is declared before
        // the service, so it is removed only after the service object is gone.
        testsupport::TempDir folder;
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db", OtherDb(folder)};
        // A file of nothing but white space is expected to count as no token, just like a missing
        // file.
        if (c.tokenFileText) {
            folder.Write("token", *c.tokenFileText);
            args.insert(args.end(), {"--token-file", folder.File("token")});
        }
        if (c.passMissingFile) args.insert(args.end(), {"--token-file", folder.File("missing")});
        FeedbackServiceProcess off;
        // A missing token file must not stop the program: it starts with the listing off. A token
        // path that is a folder does end it, as WhatCannotBeServedEndsTheProgram checks.
        ASSERT_TRUE(off.Start(args)) << off.Output();
        EXPECT_NE(off.Output().find("listing off"), std::string::npos) << off.Output();
        httplib::Client client(off.BaseUrl());
        auto post = client.Post("/api/feedback", FormBody(FeedbackRecordJson("a@mail.com")), formType);
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 200);
        // Not even an empty bearer token opens it.
        for (const char* authorization : {"", "Bearer ", "Bearer x"}) {
            auto res = client.Get("/api/feedback", {{"Authorization", authorization}});
            ASSERT_TRUE(res);
            // The answer is 404 and not the 401 of a wrong token, since here there is no token
            // that could open the listing.
            EXPECT_EQ(res->status, 404);
        }
    }
}

// Posts each bad body under a key of its own, checks the status and the reason, then posts a valid
// record with that same key, which must be stored as new.
TEST_P(FeedbackServiceTest, WhatIsNotAFeedbackRecordIsRefusedAndLeavesItsKeyFree) {
    StartService();
    // Replaces a member of a valid record or adds one, as the amount case does, so that each body
    // differs from a valid one in a single point.
    auto with = [](const char* member, nlohmann::ordered_json value) {
        auto record = FeedbackRecordJson("player@mail.com");
        record[member] = std::move(value);
        return FormBody(record);
    };
    auto without = [](const char* member) {
        auto record = FeedbackRecordJson("player@mail.com");
        record.erase(member);
        return FormBody(record);
    };
    const std::string valid = FormBody(FeedbackRecordJson("player@mail.com"));
    std::string notUtf8 = FeedbackRecordJson("player@mail.com").dump();
    // The byte is put in after dump, because dump throws on a string that is not UTF-8. 0xff
    // occurs nowhere in valid UTF-8.
    notUtf8.replace(notUtf8.find("player"), 1, "\xff");
    notUtf8 = engine::HttpClient::FormEncode(notUtf8);
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        int status;
    } cases[] = {
        {"a stray percent sign", "%7B%ZZ", formType, 400},
        {"a cut escape", valid.substr(0, valid.size() - 1) + "%7", formType, 400},
        {"not JSON", engine::HttpClient::FormEncode("hello"), formType, 400},
        {"a JSON array", engine::HttpClient::FormEncode("[1,2]"), formType, 400},
        {"a key=value form", "email=player%40mail.com", formType, 400},
        {"no email", without("email"), formType, 400},
        {"no appId", without("appId"), formType, 400},
        {"an empty email", with("email", ""), formType, 400},
        {"an email without an at sign", with("email", "player"), formType, 400},
        {"an email with a line break", with("email", "a@b.com\r\nX: y"), formType, 400},
        {"an email as a number", with("email", 5), formType, 400},
        {"sex as a string", with("sex", "0"), formType, 400},
        {"type as a fraction", with("type", 0.5), formType, 400},
        {"a member too many", with("amount", 1000), formType, 400},
        {"not UTF-8", notUtf8, formType, 400},
        {"an empty body", "", formType, 400},
        {"nested ten thousand deep", engine::HttpClient::FormEncode(std::string(10000, '[') + std::string(10000, ']')),
         formType, 400},
        {"JSON content type", valid, "application/json", 415},
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys run refused-0, refused-1 and so on. With a shared key the later retries would be
        // repeats that add no row, and the count at the end would fall short.
        const std::string key = "refused-" + std::to_string(caseIndex++);
        auto res = Post(c.body, key, c.contentType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        // Refusals carry a JSON object; if it has no error member the default is empty and the
        // next check fails.
        std::string reason = nlohmann::json::parse(res->body, nullptr, false).value("error", "");
        EXPECT_FALSE(reason.empty()) << res->body;
        // A short limit keeps the answer from echoing the body, which for the nested case is
        // 20,000 brackets before encoding.
        EXPECT_LT(reason.size(), 100u);
        // The key was not used up: the right record with it is stored now.
        auto retry = Post(valid, key);
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->status, 200);
        // Compared as text, so a change in the wording or spacing of the success answer fails
        // here.
        EXPECT_EQ(retry->body, R"({"status":"stored"})");
    }
    // A space, a control character and a length of 256 each make a key invalid, and the request
    // gets 400 although its record is valid.
    for (const std::string& key : {std::string("has space"), std::string("\x7f"), std::string(256, 'k')}) {
        SCOPED_TRACE("Idempotency-Key '" + key + "'");
        auto res = Post(valid, key);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    // One row per case, from its retry: neither the refused bodies nor the posts with invalid keys
    // left anything.
    EXPECT_EQ(List().size(), std::size(cases));
}

TEST_P(FeedbackServiceTest, ABodyOverTheLimitIs413) {
    // The record with `content` padded so that the form body is `size` bytes.
    auto bodyOfSize = [](std::size_t size) {
        auto record = FeedbackRecordJson("player@mail.com");
        record["content"] = "";
        // The size with empty content is what the padding has to fill up from. If it were 400, a
        // 1024-byte body would need 624 letters.
        std::size_t bare = FormBody(record).size();
        // The letter a is not escaped in a form body, so each one adds exactly one byte. The size
        // must not be below bare, or the unsigned subtraction wraps round.
        record["content"] = std::string(size - bare, 'a');
        return FormBody(record);
    };
    // The limit itself is still accepted and one byte more is not: 65536 and 65537 bytes for the
    // default, 1024 and 1025 when --max-body is given.
    struct Case {
        std::optional<std::string> maxBody;
        std::size_t size;
        int status;
    } cases[] = {
        {std::nullopt, 64 * 1024, 200},
        {std::nullopt, 64 * 1024 + 1, 413},
        {"1024", 1024, 200},
        {"1024", 1025, 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.maxBody ? *c.maxBody : std::string("default")) + " limit, " + std::to_string(c.size) +
                     " bytes");
        testsupport::TempDir folder;
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db", OtherDb(folder)};
        if (c.maxBody) args.insert(args.end(), {"--max-body", *c.maxBody});
        FeedbackServiceProcess limited;
        ASSERT_TRUE(limited.Start(args)) << limited.Output();
        httplib::Client client(limited.BaseUrl());
        std::string body = bodyOfSize(c.size);
        // Checks the padding before the request, so that a wrong size is not taken for a wrong
        // limit.
        ASSERT_EQ(body.size(), c.size);
        auto res = client.Post("/api/feedback", body, formType);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
    }
}

// Opens no store, so it is a plain TEST that runs once.
TEST(FeedbackServiceOptions, HelpAndBadCommandLines) {
    // Options are read from left to right: --help before --bogus gives 0, after it 2. A shortened
    // name must fit one option only: --max fits two and is refused, while --max-b is read as
    // --max-body and fails on its value 0.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "Usage: zavrel-feedback"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"--listen", "nonsense"}, 2, "--listen"},
        {{"--listen", "127.0.0.1:65536"}, 2, "--listen"},
        {{"--listen", "127.0.0.1:"}, 2, "--listen"},
        {{"--listen"}, 2, "--listen needs"},
        {{"--db"}, 2, "--db needs"},
        {{"--max-body", "0"}, 2, "--max-body"},
        {{"--max-body", "12kB"}, 2, "--max-body"},
        {{"--db-pool", "0"}, 2, "--db-pool"},
        {{"--db-pool", "65"}, 2, "--db-pool"},
        {{"--db-pool", "four"}, 2, "--db-pool"},
        {{"--db-pool"}, 2, "--db-pool needs"},
        {{"--cert", "server.pem"}, 2, "--cert and --key go together"},
        {{"--key", "server.key"}, 2, "--cert and --key go together"},
        {{"--workers", "0"}, 2, "--workers"},
        {{"--workers", "1025"}, 2, "--workers"},
        {{"--head-timeout", "0"}, 2, "--head-timeout"},
        {{"--trusted-proxy", "198.18.0.0/33"}, 2, "--trusted-proxy"},
        {{"--trusted-proxy", "proxy.example"}, 2, "--trusted-proxy"},
        {{"--version=1"}, 2, "--version takes no value"},
        // As GNU programs read a command line.
        {{"--listen", "127.0.0.1:0", "--db-pool"}, 2, "--db-pool needs"},
        {{"--db="}, 2, "--db needs"},
        {{"--max", "5"}, 2, "option '--max' is ambiguous: --max-body, --max-connections"},
        {{"--max-b=0"}, 2, "--max-body: '0'"},
        {{"--workers=2", "stray"}, 2, "unexpected operand 'stray'"},
        {{"--", "--listen", "127.0.0.1:0"}, 2, "unexpected operand '--listen'"},
        {{"-x"}, 2, "unknown option '-x'"},
        {{"--help", "--bogus"}, 0, "Usage: zavrel-feedback"},
        {{"--bogus", "--help"}, 2, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto exit = FeedbackServiceProcess::RunToEnd(c.args);
        EXPECT_EQ(exit.code, c.code);
        // Help that was asked for goes to standard output, complaints go to standard error; both
        // include the usage text.
        const std::string& text = c.code == 0 ? exit.out : exit.err;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("Usage: zavrel-feedback"), std::string::npos) << text;
        EXPECT_EQ(exit.err.find("listening on"), std::string::npos);
    }
    // --version answers at once, whatever follows; what comes before is read.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"--vers", "--bogus"},
                                                 {"-V"},
                                                 {"--workers", "3", "--version", "stray"}}) {
        SCOPED_TRACE(args[0]);
        auto version = FeedbackServiceProcess::RunToEnd(args);
        EXPECT_EQ(version.code, 0);
        // The match covers the whole output, so --version may print its one line and nothing else.
        EXPECT_TRUE(std::regex_match(version.out, std::regex("zavrel-feedback \\d+\\.\\d+\\.\\d+\n"))) << version.out;
    }
    // The bad value is read before --version is reached, so it still ends the program with 2.
    EXPECT_EQ(FeedbackServiceProcess::RunToEnd({"--workers", "0", "--version"}).code, 2);

    // The last of a repeated option counts; --trusted-proxy adds up.
    auto parsed = feedback::ServiceOptions::Parse({"--workers", "3", "--work=5", "--trusted-proxy", "198.18.0.0/15",
                                                   "--trusted-proxy=::1", "--db", "a.db", "--db=b.db"});
    // Parse is called directly here, since these checks need the resulting values and not an exit
    // code.
    ASSERT_EQ(parsed.error, "");
    // --work is short for --workers, so this is the same option given twice and 5 replaces 3.
    EXPECT_EQ(parsed.options.workers, 5u);
    EXPECT_EQ(parsed.options.dbPath, "b.db");
    EXPECT_EQ(parsed.options.trustedProxies, (std::vector<std::string>{"198.18.0.0/15", "::1"}));
}

// Posts once over TLS and once in plain HTTP to the same port, then reads the listing to see that
// only the first was stored.
TEST_P(FeedbackServiceTest, WithACertificateItSpeaksOnlyHttps) {
    testsupport::WriteSelfSignedCertificate(dir.File("server.pem"), dir.File("server.key"));
    StartService({"--cert", dir.File("server.pem"), "--key", dir.File("server.key")});
    ASSERT_EQ(service.BaseUrl().rfind("https://127.0.0.1:", 0), 0u) << service.BaseUrl();

    httplib::SSLClient tls("127.0.0.1", service.Port());
    // The certificate is self-signed, so verification would fail before any request was sent.
    tls.enable_server_certificate_verification(false);
    tls.set_connection_timeout(10);
    tls.set_read_timeout(10);
    auto res = tls.Post("/api/feedback", FormBody(FeedbackRecordJson("a@mail.com")), formType);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);

    httplib::Client plain("127.0.0.1", service.Port());
    plain.set_connection_timeout(5);
    plain.set_read_timeout(5);
    auto refused = plain.Post("/api/feedback", FormBody(FeedbackRecordJson("b@mail.com")), formType);
    // Both a dropped connection and an error status will do; the count of records below is what
    // proves that nothing was stored.
    EXPECT_TRUE(!refused || refused->status >= 400) << "plain http must not store anything";

    auto list = tls.Get("/api/feedback", {{"Authorization", std::string("Bearer ") + operatorToken}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->status, 200);
    EXPECT_EQ(nlohmann::json::parse(list->body)["records"].size(), 1u);
}

// A listening socket on a free loopback port, held for the test.
struct HeldPort {
    // The address is zeroed, so its port is 0 and the system picks one at bind; getsockname then
    // reads which.
    HeldPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A constructor cannot use the ASSERT_ macros, which return from the function, so the
        // failure is only recorded.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) ADD_FAILURE();
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The port stays taken until here, so the object must live as long as the cases that use it.
    ~HeldPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

// Each case runs the program until it exits and expects code 1, a message naming the cause and no
// sign that it listened. Bad command lines exit with 2 instead.
TEST_P(FeedbackServiceTest, WhatCannotBeServedEndsTheProgram) {
    HeldPort held;
    StartService(); // another zavrel-feedback, for the port it holds
    // Two separate pairs, so that a.pem with b.key gives two valid files that do not belong
    // together.
    testsupport::WriteSelfSignedCertificate(dir.File("a.pem"), dir.File("a.key"));
    testsupport::WriteSelfSignedCertificate(dir.File("b.pem"), dir.File("b.key"));
    // Has the PEM frame but no certificate inside. The SQLite cases use it again as a file that is
    // not a database.
    dir.Write("garbage.pem", "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"port held by another program", {"--listen", "127.0.0.1:" + std::to_string(held.port)}, "cannot listen"},
        {"port held by another zavrel-feedback",
         {"--listen", "127.0.0.1:" + std::to_string(service.Port())},
         "cannot listen"},
        {"certificate file missing",
         {"--listen", "127.0.0.1:0", "--cert", dir.File("missing.pem"), "--key", dir.File("a.key")},
         "cannot read"},
        {"certificate not a certificate",
         {"--listen", "127.0.0.1:0", "--cert", dir.File("garbage.pem"), "--key", dir.File("a.key")},
         "certificate"},
        {"key of another certificate",
         {"--listen", "127.0.0.1:0", "--cert", dir.File("a.pem"), "--key", dir.File("b.key")},
         "key"},
        {"token file that is a folder", {"--listen", "127.0.0.1:0", "--token-file", dir.path.string()}, "token file"},
    };
    // Databases that cannot be opened are each store's own (PostgreSQL's are
    // with its other tests).
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (GetParam() == Store::SQLite) {
        all.push_back({"database in a missing folder",
                       {"--listen", "127.0.0.1:0", "--db", dir.File("no/such/folder/f.db")},
                       "database"});
        all.push_back(
            {"database that is not one", {"--listen", "127.0.0.1:0", "--db", dir.File("garbage.pem")}, "database"});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // Cases that are not about the database get one that works, so that the cause under test
        // is what ends the program. For SQLite it is another file than the running service's.
        if (std::find(args.begin(), args.end(), "--db") == args.end())
            args.insert(args.end(), {"--db", database ? database->Uri() : dir.File("other.db")});
        auto exit = FeedbackServiceProcess::RunToEnd(args);
        EXPECT_EQ(exit.code, 1) << exit.err;
        EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
        EXPECT_EQ(exit.err.find("listening on"), std::string::npos) << exit.err;
    }
    // The first one still serves.
    EXPECT_EQ(Post(FormBody(FeedbackRecordJson("a@mail.com")))->status, 200);
}

// SIGKILL cannot be caught, so what was answered with 200 must already be stored by then. The
// expected exit code follows the shell's convention: 128 + 9 = 137.
TEST_P(FeedbackServiceTest, AnsweredRecordsSurviveAKill) {
    StartService();
    std::vector<std::string> keys;
    for (int i = 0; i < 5; ++i) {
        keys.push_back("kill-" + std::to_string(i));
        auto res = Post(FormBody(FeedbackRecordJson("p" + std::to_string(i) + "@mail.com")), keys.back());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
    // Right after the last answer, with no chance to close the database.
    EXPECT_EQ(service.Kill(), 128 + SIGKILL);

    // Same token and same database as before, but possibly another port; Post and List ask the
    // service for its address on each call.
    StartService();
    nlohmann::json list = List();
    ASSERT_EQ(list.size(), keys.size());
    // Also checks the order: the listing returns the records as they were posted, after the
    // restart too.
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(list[i]["key"], keys[i]);
    // And a repeat after the restart is still a repeat.
    auto again = Post(FormBody(FeedbackRecordJson("p0@mail.com")), keys[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    // The repeat got its 200 without adding a sixth row.
    EXPECT_EQ(List().size(), keys.size());
}

TEST_P(FeedbackServiceTest, EachRequestIsOneLogLineWithoutTokenOrAddress) {
    StartService();
    const std::string email = "private.person@mail.com";
    // This and the next three requests are answered 200, 400, 401 and 200, one for each line
    // expected below.
    Post(FormBody(FeedbackRecordJson(email)), "log-1");
    Post(engine::HttpClient::FormEncode("nope"));
    Client().Get("/api/feedback", {{"Authorization", "Bearer wrong-guess"}});
    List();
    // The log is read only after the service has ended, so no line is still to come; an orderly
    // stop exits with 0.
    ASSERT_EQ(service.Stop(), 0);

    const std::string log = service.Output();
    // The spaces at both ends make the method, path and status match as whole fields.
    struct Expected {
        const char* line;
        int count;
    } expected[] = {
        {" POST /api/feedback 200 ", 1},
        {" POST /api/feedback 400 ", 1},
        {" GET /api/feedback 401 ", 1},
        {" GET /api/feedback 200 ", 1},
    };
    for (const Expected& e : expected) {
        int found = 0;
        // Counts every occurrence by searching on from one character past the last, so a request
        // logged twice fails as well as one not logged.
        for (std::size_t at = log.find(e.line); at != std::string::npos; at = log.find(e.line, at + 1)) ++found;
        EXPECT_EQ(found, e.count) << e.line << "\n" << log;
    }
    // The first part of the email is listed on its own, so a log that cut off or masked only the
    // domain would fail too. The idempotency key must stay out as well.
    std::vector<std::string> secrets{operatorToken, "wrong-guess", email, "private.person", "log-1"};
    // The service is given this database's address on its command line, so its password must not
    // reach the log either.
    if (database) secrets.push_back(database->server.servicePassword);
    for (const std::string& secret : secrets)
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " is in the log:\n" << log;
}

} // namespace
