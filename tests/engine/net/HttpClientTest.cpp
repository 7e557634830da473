/*
 * Runs the engine's HTTP client against a real httplib server on loopback and checks form posts,
 * headers, redirects, kinds of error and cancellation. The server works on its own thread and
 * stores what it received under a mutex; the test thread starts a request, calls engine.Step until
 * it is done, then reads the outcome, and takes that mutex before looking at the server's record.
 * The server is declared before the engine in each test, so the engine is destroyed first, while
 * the server is still running.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/async/Awaiters.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/Engine.h"

namespace {

// A real server on loopback; records what it received.
class LoopbackServer {
public:
    LoopbackServer() {
        // Runs on a server thread, hence the lock. Each recorded request overwrites the one
        // before, and the other routes leave the record alone. A missing Content-Type is stored as
        // an empty string, which the GET case expects.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            method = req.method;
            contentType = req.get_header_value("Content-Type");
            body = req.body;
            headers = req.headers;
            res.set_content("ok", "text/plain");
        };
        server.Post("/api/feedback", record);
        server.Get("/api/feedback", record);
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Post("/moved",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landing", 302); });
        server.Get("/landing",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("landed", "text/plain"); });
        // Holds the reply back for 300 ms, long enough for a test to drop the request while it is
        // still open.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("late", "text/plain");
        });
        // Binding comes before the thread starts, so the port is known and Url() works without a
        // lock. The wait that follows keeps the constructor from returning until the server runs,
        // so stop() in the destructor meets a running server.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // Makes listen_after_bind return so that the join can finish; destroying a std::thread
        // that is still joinable would terminate the process.
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Guards the four recorded values below. It is public because the tests lock it themselves.
    std::mutex mutex;
    std::string method, contentType, body;
    httplib::Headers headers;

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

// Frames until the request is done; bounded so a broken client fails the test.
void StepUntilDone(engine::Engine& engine, const engine::HttpRequest& request) {
    // 2000 rounds with a 2 ms sleep allow at least four seconds of real time. The sleep matters
    // because the 1/60 passed to Step is only a number and gives the server thread no time to
    // answer.
    for (int i = 0; i < 2000 && !request.IsDone(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(HttpClient, FormPostSendsEncodedTextWithFormContentType) {
    LoopbackServer server;
    engine::Engine engine;
    std::string json = R"({"mail":"a b@x.com","msg":"Post成功&=?"})";
    auto request = engine.Http().PostForm(server.Url("/api/feedback"), json);
    EXPECT_FALSE(request->IsDone()) << "a request never completes inside the call";
    StepUntilDone(engine, *request.Get());
    ASSERT_EQ(request->Outcome(), engine::HttpOutcome::Success) << request->Error();
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Body(), "ok");
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.method, "POST");
    EXPECT_EQ(server.contentType, "application/x-www-form-urlencoded");
    // The whole text is encoded as one string, with no key in front: a space becomes +, reserved
    // characters become %XX, and a non-ASCII character gives one escape per UTF-8 byte, so 成 is
    // %E6%88%90.
    EXPECT_EQ(server.body, "%7B%22mail%22%3A%22a+b%40x.com%22%2C%22msg%22%3A%22Post%E6%88%90%E5%8A%9F%26%3D%3F%22%7D");
}

TEST(HttpClient, ErrorsAreReportedByKind) {
    LoopbackServer server;
    engine::Engine engine;
    auto missing = engine.Http().Get(server.Url("/missing"));
    // Nothing listens on port 1 of loopback.
    auto refused = engine.Http().Get("http://127.0.0.1:1/x");
    StepUntilDone(engine, *missing.Get());
    StepUntilDone(engine, *refused.Get());
    // A 404 is still an answer, so the status code is available; a refused connection has none and
    // counts as a different kind of error.
    EXPECT_EQ(missing->Outcome(), engine::HttpOutcome::ProtocolError);
    EXPECT_EQ(missing->StatusCode(), 404);
    EXPECT_NE(missing->Error().find("404"), std::string::npos);
    EXPECT_EQ(refused->Outcome(), engine::HttpOutcome::ConnectionError);
    EXPECT_FALSE(refused->Error().empty());
    // An unsupported scheme is reported through the request's outcome, not by an exception as with
    // malformed headers.
    auto badScheme = engine.Http().Get("file:///etc/passwd");
    StepUntilDone(engine, *badScheme.Get());
    EXPECT_EQ(badScheme->Outcome(), engine::HttpOutcome::ConnectionError) << "only http and https are spoken";
}

TEST(HttpClient, RequestHeadersAreSentAsGivenAndMalformedOnesRefused) {
    LoopbackServer server;
    engine::Engine engine;
    engine::HttpRequestOptions options;
    options.headers = {{"Idempotency-Key", "0f1e2d3c"}, {"X-Attempt", "2"}};
    using Send = std::function<engine::HttpRequestHandle(const engine::HttpRequestOptions&)>;
    // Pairs a way of sending with what the server should see, so both methods go through the same
    // header checks.
    struct Verb {
        const char* method;
        const char* contentType;
        Send send;
    } verbs[] = {
        {"POST", "application/x-www-form-urlencoded",
         [&](const engine::HttpRequestOptions& o) {
             return engine.Http().PostForm(server.Url("/api/feedback"), "{}", o);
         }},
        {"GET", "",
         [&](const engine::HttpRequestOptions& o) { return engine.Http().Get(server.Url("/api/feedback"), o); }},
    };
    for (const Verb& verb : verbs) {
        SCOPED_TRACE(verb.method);
        auto request = verb.send(options);
        StepUntilDone(engine, *request.Get());
        ASSERT_EQ(request->Outcome(), engine::HttpOutcome::Success) << request->Error();
        // Released at the end of each pass. Held any longer, it would block the server's handler
        // for the next request, which takes the same mutex.
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.method, verb.method);
        // Exactly one: the header must be neither dropped nor sent twice.
        EXPECT_EQ(server.headers.count("Idempotency-Key"), 1u);
        EXPECT_EQ(server.headers.find("Idempotency-Key")->second, "0f1e2d3c");
        ASSERT_EQ(server.headers.count("X-Attempt"), 1u);
        EXPECT_EQ(server.headers.find("X-Attempt")->second, "2");
        EXPECT_EQ(server.contentType, verb.contentType);
    }

    // Each of these must be refused inside the call itself. The NUL case passes the length 3
    // explicitly, since a string built from the bare literal would end after the a.
    struct Case {
        const char* name;
        engine::HttpHeader header;
    } malformed[] = {
        {"empty name", {"", "x"}},
        {"empty value", {"X-Key", ""}},
        {"space in the name", {"Idempotency Key", "x"}},
        {"colon in the name", {"X:Y", "x"}},
        {"line break in the value", {"X-Key", "a\r\nX-Injected: 1"}},
        {"bare newline in the value", {"X-Key", "a\nb"}},
        {"NUL in the value", {"X-Key", std::string("a\0b", 3)}},
    };
    for (const Verb& verb : verbs) {
        for (const Case& c : malformed) {
            SCOPED_TRACE(std::string(verb.method) + ": " + c.name);
            engine::HttpRequestOptions bad;
            bad.headers = {c.header};
            EXPECT_THROW(verb.send(bad), std::invalid_argument);
            // A refused call must not leave a request behind in the client.
            EXPECT_EQ(engine.Http().ActiveCount(), 0u);
        }
    }
}

TEST(HttpClient, ARedirectCanBeTakenAsTheAnswer) {
    LoopbackServer server;
    engine::Engine engine;
    auto followed = engine.Http().PostForm(server.Url("/moved"), "{}");
    engine::HttpRequestOptions stay;
    stay.followRedirects = false;
    auto kept = engine.Http().PostForm(server.Url("/moved"), "{}", stay);
    StepUntilDone(engine, *followed.Get());
    StepUntilDone(engine, *kept.Get());
    EXPECT_EQ(followed->StatusCode(), 200);
    // /landing is registered for GET only, so this body also shows that the POST was followed by a
    // GET.
    EXPECT_EQ(followed->Body(), "landed");
    // With redirects not followed, the 302 itself counts as a successful answer.
    EXPECT_EQ(kept->Outcome(), engine::HttpOutcome::Success);
    EXPECT_EQ(kept->StatusCode(), 302);
    EXPECT_NE(kept->Body(), "landed");
}

// The URL is taken by value because the coroutine keeps its own copy across the co_await; a
// reference to the caller's temporary would dangle. The engine and the outcome string are not
// copied and must outlive the routine.
engine::Task<void> AwaitPost(engine::Engine& engine, std::string url, std::string* outcome) {
    auto request = engine.Http().PostForm(url, "{}");
    co_await request;
    *outcome = request->Outcome() == engine::HttpOutcome::Success ? "success" : request->Error();
}

TEST(HttpClient, RoutineAwaitsRequestAndDroppingItCancels) {
    LoopbackServer server;
    engine::Engine engine;
    std::string outcome;
    engine.StartRoutine(AwaitPost(engine, server.Url("/api/feedback"), &outcome));
    // An empty outcome means the routine has not got past its co_await yet.
    for (int i = 0; i < 2000 && outcome.empty(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(outcome, "success");

    // A routine dropped with its owner releases its request.
    auto* owner = engine.GetScene().CreateObject("owner")->AddComponent<engine::Component>();
    std::string never;
    owner->StartRoutine(AwaitPost(engine, server.Url("/slow"), &never));
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.Http().ActiveCount(), 1u);
    engine.GetScene().Destroy(owner->GetGameObject());
    // There is no sleep between these steps, so the count drops because the routine was released,
    // well before the 300 ms reply could arrive.
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.Http().ActiveCount(), 0u);
    // Still empty: the code after the co_await never ran.
    EXPECT_EQ(never, "");
}

} // namespace
