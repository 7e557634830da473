/*
 * Downloads from a real httplib server on loopback through WebUtils::DownloadFromUrl and checks
 * what comes back, what is logged and how often the server is asked. The server answers on its own
 * threads while the test thread steps the engine, so the tests mix frames with short sleeps until
 * a flag, a log line or a hit count changes. Hit counts and the release flag cross threads under
 * one mutex; the Download coroutine reports through pointers to the test's locals. The retry wait
 * and the certificate policy are static settings that tests change and the fixture puts back.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/Task.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "game/common/utils/WebUtils.h"
#include "support/TestCertificate.h"
#include "support/TestWorld.h"

using KestinCommon::WebUtils;

namespace {

using Bytes = std::optional<std::vector<std::uint8_t>>;

// A real server on loopback. "/flaky" fails its first answer with 404;
// "/held" answers only once the test lets it; every path counts its hits.
class Server {
public:
    // Handlers are registered and the port is bound before the thread starts, so Url() is right as
    // soon as the constructor returns. A server passed in is borrowed: it must outlive this
    // object, because the destructor still stops it.
    explicit Server(httplib::Server* use = nullptr) : server(use ? use : &plain) {
        server->Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
            // Hit returns the count after adding, so the first request sees 1 and gets the 404,
            // while the second sees 2 and falls through to the payload.
            if (Hit("/flaky") == 1) {
                res.status = 404;
                return;
            }
            res.set_content("payload\x01\x02", "application/octet-stream");
        });
        server->Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            Hit("/missing");
            res.status = 404;
        });
        server->Get("/broken", [this](const httplib::Request&, httplib::Response& res) {
            Hit("/broken");
            res.status = 500;
        });
        server->Get("/empty", [this](const httplib::Request&, httplib::Response& res) {
            Hit("/empty");
            res.status = 204;
        });
        server->Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // The hit is counted before the lock is taken because Hit locks the same non-recursive
            // mutex. The wait below gives the mutex up while it blocks, so Hits and Release still
            // work from the test thread.
            Hit("/held");
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return released; });
            res.set_content("at last", "text/plain");
        });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        // A handler still waiting in "/held" would keep the listening thread from finishing, and
        // join would hang, so it is let go first.
        Release();
        server->stop();
        thread.join();
    }
    std::string Url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex);
        // A path nobody has asked for gets a fresh entry and reads as 0, which is why this method
        // is not const.
        return hits[path];
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    int Hit(const std::string& path) {
        std::lock_guard lock(mutex);
        return ++hits[path];
    }

    httplib::Server plain;
    httplib::Server* server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> hits;
    bool released = false;
};

// The url is taken by value so that the coroutine owns it across suspensions; the pointers must
// stay valid for as long as the routine can run. `done` is set after `out`, so a test that sees it
// true can read the result. Without `updates` the callback stays empty.
engine::Task<void> Download(std::string url, Bytes* out, bool* done, int* updates = nullptr, int maxAttempts = 0) {
    std::function<void(const engine::HttpRequest&)> onUpdate;
    if (updates) onUpdate = [updates](const engine::HttpRequest&) { ++*updates; };
    *out = co_await WebUtils::DownloadFromUrl(std::move(url), onUpdate, maxAttempts);
    *done = true;
}

class WebUtilsTest : public ::testing::Test {
protected:
    ~WebUtilsTest() override {
        // Both settings are static and would otherwise carry over into the next test.
        WebUtils::RetryInternalInSec = 2.0f;
        WebUtils::Handler = {};
    }

    // Frames (and a little real time for the server) until `done`, bounded.
    void StepUntil(const bool& done, int maxFrames = 3000) {
        // `done` is a reference, so a change made during a step is seen at the next check. The
        // default cap equals 50 seconds of game time (3000 / 60). Reaching it is not reported
        // here, so callers check the outcome themselves.
        for (int i = 0; i < maxFrames && !done; ++i) {
            world.engine->Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> Errors() const {
        std::vector<std::string> lines;
        for (const auto& m : world.logged)
            if (m.kind == engine::LogKind::Error) lines.push_back(m.text);
        return lines;
    }

    testsupport::TestWorld world;
};

TEST_F(WebUtilsTest, A404IsLoggedWithItsStatusAndTriedAgainAfterTheWait) {
    Server server;
    WebUtils::RetryInternalInSec = 1.0f;
    Bytes body;
    bool done = false;
    int updates = 0;
    world.engine->StartRoutine(Download(server.Url("/flaky"), &body, &done, &updates));

    // Up to the failed first attempt.
    for (int i = 0; i < 3000 && Errors().empty(); ++i) {
        world.engine->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Comparing the whole list also proves that just one error was logged, with the status line
    // first and the url on a line of its own.
    ASSERT_EQ(Errors(), std::vector<std::string>{"DownloadFromUrl error HTTP/1.1 404 \n" + server.Url("/flaky")});
    EXPECT_GT(updates, 0) << "onUpdate sees the request while it runs";
    // Nothing is asked again before a second of game time has passed.
    world.Frames(54);
    // Counted at 1/60 s, 54 frames are 0.9 s, just short of the 1 s wait.
    EXPECT_EQ(server.Hits("/flaky"), 1);

    StepUntil(done);
    ASSERT_TRUE(done);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(std::string(body->begin(), body->end()), "payload\x01\x02");
    EXPECT_EQ(server.Hits("/flaky"), 2);
    EXPECT_EQ(Errors().size(), 1u) << "the success logs nothing";
}

TEST_F(WebUtilsTest, EveryFailedAnswerIsLoggedAndAnAttemptLimitEndsWithNothing) {
    Server server;
    WebUtils::RetryInternalInSec = 0.1f;
    struct Case {
        const char* name;
        std::string url;
        std::string logged; // what the error line says of the answer
    } cases[] = {
        {"not found", server.Url("/missing"), "DownloadFromUrl error HTTP/1.1 404 \n"},
        {"server error", server.Url("/broken"), "DownloadFromUrl error HTTP/1.1 500 \n"},
        {"a success other than 200", server.Url("/empty"), "DownloadFromUrl error HTTP status 204 \n"},
        // Nothing listens on port 1 of loopback.
        {"no server", "http://127.0.0.1:1/x", "DownloadFromUrl error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.logged.clear();
        // Starts with a value, so finding it empty afterwards proves that the failed download
        // overwrote it with nothing.
        Bytes body = std::vector<std::uint8_t>{1};
        bool done = false;
        world.engine->StartRoutine(Download(c.url, &body, &done, nullptr, 3));
        StepUntil(done);
        ASSERT_TRUE(done) << "three failures end the download";
        EXPECT_FALSE(body.has_value());
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 3u);
        for (const std::string& line : errors) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // text between prefix and url is left open, since a failed connection has no status
            // line to compare.
            EXPECT_EQ(line.rfind(c.logged, 0), 0u) << line;
            EXPECT_TRUE(line.ends_with(" \n" + c.url)) << line;
        }
    }
    EXPECT_EQ(server.Hits("/missing"), 3);
    EXPECT_EQ(server.Hits("/empty"), 3);
}

TEST_F(WebUtilsTest, TheFramesGoOnWhileTheServerIsSlow) {
    Server server;
    Bytes body;
    bool done = false;
    int updates = 0;
    world.engine->StartRoutine(Download(server.Url("/held"), &body, &done, &updates));
    for (int i = 0; i < 3000 && server.Hits("/held") == 0; ++i) {
        world.engine->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.Hits("/held"), 1);
    // The server holds its answer: every frame still ends, and sees the request once.
    const int before = updates;
    // The request has reached the server and cannot finish before Release, so these 30 frames must
    // add exactly 30 updates, one for each.
    world.Frames(30);
    EXPECT_FALSE(done);
    EXPECT_EQ(updates - before, 30);

    server.Release();
    StepUntil(done);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(std::string(body->begin(), body->end()), "at last");
}

TEST_F(WebUtilsTest, DroppingTheRoutineStopsTheRetriesAndTheRequest) {
    Server server;
    WebUtils::RetryInternalInSec = 0.1f;
    engine::Scene& scene = world.engine->GetScene();

    // Between attempts: no attempt follows.
    auto* retrying = scene.CreateObject("retrying")->AddComponent<engine::Component>();
    Bytes never;
    bool done = false;
    // The component runs the routine, not the engine as in the other tests, so destroying its
    // object is what drops the download.
    retrying->StartRoutine(Download(server.Url("/missing"), &never, &done));
    for (int i = 0; i < 3000 && Errors().empty(); ++i) {
        world.engine->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Errors().size(), 1u);
    scene.Destroy(retrying->GetGameObject());
    // At 1/60 s these frames make a full second, ten times the 0.1 s retry wait, so a surviving
    // routine would have asked again.
    world.Frames(60);
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_FALSE(done);

    // In flight: the transfer is cancelled.
    auto* waiting = scene.CreateObject("waiting")->AddComponent<engine::Component>();
    waiting->StartRoutine(Download(server.Url("/held"), &never, &done));
    for (int i = 0; i < 3000 && server.Hits("/held") == 0; ++i) {
        world.engine->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(world.engine->Http().ActiveCount(), 1u);
    scene.Destroy(waiting->GetGameObject());
    world.Frames(2);
    // The server is still holding its answer here, so the count can drop to 0 only by giving up
    // the transfer, not by completing it.
    EXPECT_EQ(world.engine->Http().ActiveCount(), 0u);
    EXPECT_FALSE(done);
    EXPECT_EQ(Errors().size(), 1u) << "a dropped download logs nothing more";
}

TEST_F(WebUtilsTest, TheCertificatePolicyDecidesWhichHttpsServersAreBelieved) {
    testsupport::TempDir dir;
    testsupport::WriteSelfSignedCertificate(dir.File("server.pem"), dir.File("server.key"));
    // Declared before `server`, and so destroyed after it, because that object's destructor calls
    // stop on this one.
    httplib::SSLServer tls(dir.File("server.pem").c_str(), dir.File("server.key").c_str());
    ASSERT_TRUE(tls.is_valid());
    Server server(&tls);
    WebUtils::RetryInternalInSec = 0.1f;

    // The system's authorities do not know a self-signed server.
    Bytes body;
    bool done = false;
    world.engine->StartRoutine(Download(server.Url("/flaky", "https"), &body, &done, nullptr, 1));
    StepUntil(done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(body.has_value());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(server.Hits("/flaky"), 0) << "nothing is asked of a server that is not believed";

    // A self-signed certificate is its own issuer, so naming it as the authority file is enough
    // for it to be accepted.
    WebUtils::Handler.caFile = dir.File("server.pem");
    done = false;
    // No request got through before, so the "/flaky" count is still 0: the first attempt gets the
    // 404 and the second the payload, which makes 2 the smallest limit that can succeed.
    world.engine->StartRoutine(Download(server.Url("/flaky", "https"), &body, &done, nullptr, 2));
    StepUntil(done);
    ASSERT_TRUE(body.has_value()) << Errors().back();
    EXPECT_EQ(std::string(body->begin(), body->end()), "payload\x01\x02");
}

} // namespace
