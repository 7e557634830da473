/*
 * Pins down how the engine's clock, random numbers, log and events behave towards their callers.
 * Clock, Random and Log are used through static calls, so what one test sets there could reach the
 * next; tests therefore freeze or reseed before they read, and the log tests put their settings
 * back. Events are plain objects, each test building its own, and those tests are mostly about
 * lifetime: who ends a handler, and when. Log lines take their time from the same clock the first
 * tests freeze, which makes their exact text predictable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "support/ClockGuard.h"

using engine::Clock;

namespace {

// 2024-03-01 12:00:00 UTC on the tick scale.
constexpr std::int64_t march2024 = Clock::UnixEpochTicks + 1'709'294'400LL * Clock::TicksPerSecond;

// GoogleTest builds a new fixture object for each test, so the guard is in place before the body
// runs and is destroyed after it, even when an assertion ends the body early.
class ClockTest : public ::testing::Test {
protected:
    static void UseZone(const char* zone) { testsupport::ClockGuard::UseZone(zone); }

private:
    testsupport::ClockGuard guard;
};

TEST_F(ClockTest, TicksAndUnixTimeAgree) {
    UseZone("UTC");
    Clock::Freeze(march2024);
    EXPECT_EQ(Clock::UtcTicks(), march2024);
    EXPECT_EQ(Clock::LocalTicks(), march2024);
    EXPECT_EQ(Clock::UnixMilliseconds(), 1'709'294'400'000LL);
    EXPECT_GT(Clock::UtcTicks(), std::int64_t{1} << 32) << "ticks need 64 bits";
}

TEST_F(ClockTest, LocalTicksFollowTheZone) {
    UseZone("Asia/Kolkata"); // +05:30, no daylight saving
    Clock::Freeze(march2024);
    // Five and a half hours is 19,800 seconds.
    EXPECT_EQ(Clock::LocalTicks() - Clock::UtcTicks(), (5 * 3600 + 1800) * Clock::TicksPerSecond);
}

TEST_F(ClockTest, AdvanceMovesEveryReading) {
    UseZone("UTC");
    Clock::Freeze(march2024);
    // Advance takes seconds: 86,400 * 1.5 is 129,600, a day and a half.
    Clock::Advance(86'400 * 1.5);
    // Multiplying comes first on purpose: written as 3 / 2 * TicksPerDay, the integer division
    // would give 1 and lose the half day.
    EXPECT_EQ(Clock::LocalTicks(), march2024 + Clock::TicksPerDay * 3 / 2);
    EXPECT_EQ(Clock::UnixMilliseconds(), 1'709'294'400'000LL + 129'600'000LL);
    Clock::Reset();
    // Back on the real clock, which is well past 2024.
    EXPECT_GT(Clock::UtcTicks(), march2024);
}

TEST(RandomTest, IntegerRangesExcludeTheUpperBound) {
    // A fixed seed makes the draws the same on each run, so the checks on extremes below cannot
    // fail now and then by chance.
    engine::Random::InitState(12345);
    struct Case {
        int min, max, low, high;
    };
    // Equal bounds give that one value. Reversed bounds count down from the first and still leave
    // out the second: 5, 1 yields 2 to 5.
    for (Case c : {Case{0, 4, 0, 3}, Case{-2, 1, -2, 0}, Case{5, 5, 5, 5}, Case{5, 1, 2, 5}}) {
        std::map<int, int> seen;
        // With at most four possible values, 4000 draws leave practically no chance that one is
        // missed.
        for (int i = 0; i < 4000; ++i) ++seen[engine::Random::Range(c.min, c.max)];
        EXPECT_EQ(seen.begin()->first, c.low) << c.min << ".." << c.max;
        EXPECT_EQ(seen.rbegin()->first, c.high) << c.min << ".." << c.max;
        // The map holds distinct values, so a size equal to the width of the range shows there are
        // no gaps: 2 to 5 must give 4.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1);
    }
}

TEST(RandomTest, FloatRangesStayInsideBothEnds) {
    engine::Random::InitState(7);
    // Both start outside the range on the wrong side, so the first draw replaces them.
    float lowest = 10, highest = -10;
    for (int i = 0; i < 20000; ++i) {
        float v = engine::Random::Range(-1.0f, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    // The last hundredth at either end is 1/200 of the range, so evenly spread draws land there
    // about 100 times in 20,000.
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
    EXPECT_EQ(engine::Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SeedRepeatsTheSequence) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 10; ++i) v.push_back(engine::Random::Range(0, 1000));
        return v;
    };
    engine::Random::InitState(99);
    auto first = draw();
    // Without seeding again, the second draw would carry on the sequence instead of repeating it.
    engine::Random::InitState(99);
    EXPECT_EQ(draw(), first);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetEchoToStderr(false); }
    // Runs after a failed ASSERT too, so a file left open by a test that stopped early is still
    // closed.
    void TearDown() override {
        engine::Log::SetEchoToStderr(true);
        engine::Log::CloseFile();
    }
};

TEST_F(LogTest, ListenersGetKindTextAndStackTraceForErrors) {
    std::vector<engine::LogMessage> got;
    auto id = engine::Log::AddListener([&](const engine::LogMessage& m) { got.push_back(m); });
    engine::Log::Info("plain");
    engine::Log::Warning("careful");
    engine::Log::Error("broken");
    engine::Log::Exception(std::runtime_error("thrown"));
    // Removed before the assertions: the listener holds a reference to a local vector, and an
    // ASSERT that fails returns at once.
    engine::Log::RemoveListener(id);
    engine::Log::Info("after removal");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, engine::LogKind::Log);
    EXPECT_EQ(got[1].kind, engine::LogKind::Warning);
    EXPECT_EQ(got[2].kind, engine::LogKind::Error);
    EXPECT_EQ(got[3].kind, engine::LogKind::Exception);
    EXPECT_EQ(got[3].text, "std::runtime_error: thrown");
    EXPECT_TRUE(got[0].stackTrace.empty());
    EXPECT_FALSE(got[2].stackTrace.empty());
}

TEST_F(LogTest, ListenerThatLogsDoesNotRecurse) {
    int calls = 0;
    auto id = engine::Log::AddListener([&](const engine::LogMessage&) {
        ++calls;
        // Logging from inside the listener would call it again without end if the log passed this
        // message back to it.
        engine::Log::Error("forwarding failed");
    });
    engine::Log::Error("original");
    engine::Log::RemoveListener(id);
    EXPECT_EQ(calls, 1);
}

// Each line starts with the UTC time to the millisecond and the level; a
// message of several lines repeats them, so every line reads alone.
TEST_F(LogTest, LinesStartWithTheirTimeAndLevel) {
    struct Case {
        engine::LogKind kind;
        const char* text;
        std::int64_t ticks;
        const char* line;
    };
    // The first row's 9999 spare ticks are dropped, not rounded up to .124. The third goes back
    // twelve hours and a millisecond from noon on 1 March, landing on the leap day. The last shows
    // that a closing newline adds no empty line.
    const Case cases[] = {
        {engine::LogKind::Log, "plain", march2024 + 123 * Clock::TicksPerMillisecond + 9999,
         "2024-03-01T12:00:00.123Z INFO plain\n"},
        {engine::LogKind::Warning, "w", Clock::UnixEpochTicks, "1970-01-01T00:00:00.000Z WARN w\n"},
        {engine::LogKind::Error, "e", march2024 - 12 * 3600 * Clock::TicksPerSecond - Clock::TicksPerMillisecond,
         "2024-02-29T23:59:59.999Z ERROR e\n"},
        {engine::LogKind::Exception, "std::runtime_error: two\nlines", march2024,
         "2024-03-01T12:00:00.000Z EXCEPTION std::runtime_error: two\n2024-03-01T12:00:00.000Z EXCEPTION lines\n"},
        {engine::LogKind::Log, "ends in a newline\n", march2024, "2024-03-01T12:00:00.000Z INFO ends in a newline\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Log::FormatLines(c.kind, c.text, c.ticks), c.line);

    // The file gets them at the game clock's time, in UTC whatever the zone.
    testsupport::ClockGuard clock("Asia/Tokyo", march2024);
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("zavrel-log-format-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(engine::Log::OpenFile((dir / "zavrel.log").string()));
    engine::Log::Warning("careful");
    engine::Log::CloseFile();
    std::ifstream in(dir / "zavrel.log");
    // Tokyo time would read 21:00 here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2024-03-01T12:00:00.000Z WARN careful\n");
    std::filesystem::remove_all(dir);
}

TEST_F(LogTest, LinesFromManyThreadsReachTheFileAndListenersWhole) {
    auto dir = std::filesystem::temp_directory_path() / ("zavrel-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = (dir / "zavrel.log").string();
    ASSERT_TRUE(engine::Log::OpenFile(file));
    // Atomic, so the count holds even if listeners run on several threads at once.
    std::atomic<int> heard{0};
    auto id = engine::Log::AddListener([&](const engine::LogMessage& m) {
        if (m.kind == engine::LogKind::Error) ++heard;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                engine::Log::Error("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // All threads must finish before the listener goes and the file closes, or late lines would be
    // missed by both.
    for (auto& t : threads) t.join();
    engine::Log::RemoveListener(id);
    engine::Log::CloseFile();
    EXPECT_EQ(heard.load(), 400);

    std::ifstream in(file);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        // The whole line has to match, so two messages run together or one cut in half fails.
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR thread \d line \d+)")))
            << line;
        ++lines;
    }
    // Eight threads of 50 lines each; the count catches lines lost altogether.
    EXPECT_EQ(lines, 400);
    std::filesystem::remove_all(dir);
}

TEST(EventTest, ConnectionsEndTheirHandlerWhenTheyGo) {
    engine::Event<int> event;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference, and filled in only
    // afterwards.
    engine::Connection second;
    engine::Connection first = event.Connect([&](int v) {
        calls.push_back("first " + std::to_string(v));
        second.Disconnect();
    });
    second = event.Connect([&](int v) { calls.push_back("second " + std::to_string(v)); });
    {
        // Its handler ends with this block, before anything is invoked, so "scoped" never appears
        // among the calls.
        engine::Connection scoped = event.Connect([&](int v) { calls.push_back("scoped " + std::to_string(v)); });
        EXPECT_EQ(event.Count(), 3u);
    }
    event.ConnectOnce([&](int v) { calls.push_back("once " + std::to_string(v)); });
    // The first handler disconnects the second before its turn comes, then the one-time handler
    // runs and is used up. The next Invoke reaches only the first, whose repeated Disconnect must
    // do nothing.
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "once 1", "first 2"}))
        << "a handler disconnected while the event runs is not called afterwards";
    EXPECT_FALSE(second.Connected());

    // A moved connection still ends the handler; an empty one is harmless.
    engine::Connection moved = std::move(first);
    EXPECT_FALSE(first.Connected());
    first.Disconnect();
    // Assigning an empty connection drops the one held, so the next Invoke adds no fourth call.
    moved = {};
    event.Invoke(3);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(event.Empty());
}

TEST(EventTest, AHandlerMayEndItselfAndCapturesGoWhenDisconnected) {
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    engine::Connection connection;
    {
        engine::Event<> event;
        // The connection is captured by reference because it is assigned only after Connect
        // returns; the shared pointer is captured by copy, giving the handler its own share.
        connection = event.Connect([&connection, captured] {
            connection.Disconnect();
            ++*captured; // still alive for the rest of its own call
        });
        // Leaves the handler as sole owner, so the weak pointer expires exactly when the handler's
        // captures are destroyed.
        captured.reset();
        event.Invoke();
        EXPECT_TRUE(watch.expired()) << "the handler's captures are freed once it has finished";
        event.Invoke();
    }
    // Outliving the event is safe.
    EXPECT_FALSE(connection.Connected());
    connection.Disconnect();

    // Held by pointer so the event can be destroyed first. Unlike above, this handler is still
    // connected at that moment, and the connection must notice.
    auto event = std::make_unique<engine::Event<>>();
    engine::Connection late = event->Connect([] {});
    event.reset();
    EXPECT_FALSE(late.Connected());
}

} // namespace
