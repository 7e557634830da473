/*
 * Runs coroutine tasks on a RoutineScheduler that the tests step by hand, and checks in which
 * frame grouped tasks end, stop or fail. Test bodies start a parent routine that awaits WhenAll or
 * WhenAny over small Wait and Fail tasks, then advance it with Frames. Wait writes what happened
 * and the current frame number into a Trace, so a single list shows both order and timing. The
 * trace and output variables are locals that the routines hold by reference, so the routines must
 * be finished or stopped before the test body returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/async/Task.h"
#include "engine/async/WhenAll.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

// Drives a scheduler a frame at a time, as the frame loop does.
class WhenAllTest : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted up before the step, so the first step is frame 1, and frame 0 means the work
            // ran inside Start.
            ++frame;
            // Times are computed from the frame count instead of being summed, so rounding errors
            // do not build up.
            scheduler.SetTimes(frame * kStep, frame * kStep, frame);
            scheduler.Step(frame * kStep, frame * kStep, frame);
        }
    }

    RoutineScheduler scheduler;
    std::uint64_t frame = 0;
    testsupport::LogCapture capture;
    // Bound to a member of capture, so it has to stay declared after it: members are initialised
    // in declaration order.
    std::vector<LogMessage>& logs = capture.messages;
};

struct Trace {
    std::vector<std::string> lines;
    // A pointer, so that Add stamps the frame current at the time of the call, not the one in
    // which the trace was made.
    std::uint64_t* frame;
    void Add(const std::string& what) { lines.push_back(what + "@" + std::to_string(*frame)); }
};

// Waits `frames` frames, noting its end; notes too when its frame is freed
// without having ended.
Task<> Wait(Trace& trace, std::string name, int frames) {
    // Lives in the coroutine's frame, so its destructor runs both on a normal end and when the
    // suspended coroutine is destroyed. The ended flag tells the two apart.
    struct Gone {
        Trace& trace;
        std::string name;
        bool ended = false;
        ~Gone() {
            if (!ended) trace.Add(name + " stopped");
        }
    } gone{trace, name};
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    // Set before the coroutine finishes, or the destructor would add a "stopped" line after the
    // "ended" one.
    gone.ended = true;
    trace.Add(name + " ended");
}

// With frames at 0 it would throw without ever suspending.
Task<> Fail(int frames, std::string message) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    throw std::runtime_error(message);
}

TEST_F(WhenAllTest, AllRunsTheTasksSideBySideAndResumesAfterTheLast) {
    Trace trace{{}, &frame};
    auto parent = [](Trace& t) -> Task<> {
        std::vector<Task<>> tasks;
        tasks.push_back(Wait(t, "short", 2));
        tasks.push_back(Wait(t, "long", 4));
        // Zero frames means it never suspends, so it ends inside Start. That gives "none ended@0"
        // and leaves two unnamed children beside "gather" in the list of running names.
        tasks.push_back(Wait(t, "none", 0));
        co_await WhenAll(std::move(tasks));
        t.Add("all");
    };
    scheduler.Start(parent(trace), nullptr, "gather");
    EXPECT_EQ(scheduler.RunningNames(), (std::vector<std::string>{"gather", "(unnamed)", "(unnamed)"}));
    Frames(6);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"none ended@0", "short ended@2", "long ended@4", "all@5"}))
        << "side by side, not one after the other; the waiter resumes the step after";
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(WhenAllTest, AnyGivesTheFirstToEndAndStopsTheOthers) {
    Trace trace{{}, &frame};
    // No valid index for three tasks, so a result that was never written cannot pass for one.
    std::size_t first = 99;
    auto parent = [](Trace& t, std::size_t& out) -> Task<> {
        std::vector<Task<>> tasks;
        tasks.push_back(Wait(t, "slow", 5));
        tasks.push_back(Wait(t, "quick", 2));
        tasks.push_back(Wait(t, "slower", 8));
        out = co_await WhenAny(std::move(tasks));
        t.Add("any");
    };
    scheduler.Start(parent(trace, first));
    // Ten frames outlast the eight of "slower", so a task that had not been stopped would show up
    // as "ended". The stops are stamped 3, not 2, and come before "any": the losers are destroyed
    // in the step that resumes the waiter, before it runs on.
    Frames(10);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"quick ended@2", "slow stopped@3", "slower stopped@3", "any@3"}));
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(WhenAllTest, TheFirstExceptionReachesTheWaiterAndTheRestAreStopped) {
    struct Case {
        const char* name;
        bool any;
    };
    for (const Case c : {Case{"all", false}, Case{"any", true}}) {
        SCOPED_TRACE(c.name);
        Trace trace{{}, &frame};
        std::string caught;
        auto parent = [](Trace& t, bool any, std::string& out) -> Task<> {
            std::vector<Task<>> tasks;
            tasks.push_back(Wait(t, "waiting", 20));
            tasks.push_back(Fail(2, "the tree fell"));
            // Would throw one frame after the first failure; the waiter must still see the first
            // message.
            tasks.push_back(Fail(3, "too late to count"));
            try {
                if (any) co_await WhenAny(std::move(tasks));
                else co_await WhenAll(std::move(tasks));
            } catch (const std::runtime_error& e) {
                out = e.what();
            }
        };
        scheduler.Start(parent(trace, c.any, caught));
        Frames(5);
        EXPECT_EQ(caught, "the tree fell");
        ASSERT_EQ(trace.lines.size(), 1u);
        // Compares just the start of the line, because the frame counter runs on from one case to
        // the next and the stamp therefore differs.
        EXPECT_EQ(trace.lines[0].rfind("waiting stopped@", 0), 0u) << trace.lines[0];
        EXPECT_EQ(scheduler.Count(), 0u);
    }
}

TEST_F(WhenAllTest, StoppingTheWaiterStopsWhatItWaitsFor) {
    Trace trace{{}, &frame};
    auto parent = [](Trace& t) -> Task<> {
        std::vector<Task<>> tasks;
        tasks.push_back(Wait(t, "a", 10));
        tasks.push_back(Wait(t, "b", 10));
        co_await WhenAll(std::move(tasks));
        t.Add("all");
    };
    RoutineHandle waiter = scheduler.Start(parent(trace));
    Frames(2);
    // Both children are stamped 2, the current frame: they are destroyed within Stop itself,
    // without another step, and the parent never gets to add "all".
    scheduler.Stop(waiter);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a stopped@2", "b stopped@2"}));
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(WhenAllTest, ANamedRoutineIsNamedInWhatTheLogSaysOfIt) {
    scheduler.Start(Fail(1, "no water"), nullptr, "rain");
    Frames(2);
    // An assertion that ends the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().kind, LogKind::Exception);
    EXPECT_NE(logs.back().text.find("routine \"rain\" ended with std::runtime_error: no water"), std::string::npos)
        << logs.back().text;
}

} // namespace
