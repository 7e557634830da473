/*
 * Runs coroutines on a RoutineScheduler with a hand-driven clock and checks when they resume, in
 * what order, and when their frames are destroyed. Start runs a routine at once up to its first
 * suspension, and the scheduler's Step carries it on from there. The fixture imitates the frame
 * loop: it sets the times, runs an update callback, then steps the scheduler. The coroutines write
 * frame numbers, strings or destruction flags into test locals, which tells a routine that resumed
 * from one that was dropped. Waits, nested tasks, exceptions, owners, stopping and completions are
 * tested this way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <coroutine>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/async/RoutineScheduler.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// At this step 0.5 s takes 30 frames and 0.25 s takes 15. 1/60 has no exact binary form, so the
// running clock sums carry rounding error, which must not shift those counts.
constexpr double kStep = 1.0 / 60.0;

// Used as a local in a coroutine. Its destructor runs when the body ends and also when a suspended
// frame is destroyed, so a set flag alone doesn't prove that the routine finished. The flag has to
// outlive the frame.
struct SetOnDestroy {
    bool* flag;
    ~SetOnDestroy() { *flag = true; }
};

// Drives a scheduler like the frame loop: times at the top of the frame,
// the frame's updates, then the step.
class RoutineTest : public ::testing::Test {
protected:
    // The frame number goes up first, so the first frame is 1 and 0 is free to mean not yet. Times
    // are set before the update so that routines started there measure from this frame. timeScale
    // touches game time only. The default type for Update is needed because a default argument
    // takes no part in template deduction.
    template <class Update = void (*)()>
    void Frame(Update update = [] {}) {
        ++frame;
        gameTime += kStep * timeScale;
        realTime += kStep;
        scheduler.SetTimes(gameTime, realTime, frame);
        update();
        scheduler.Step(gameTime, realTime, frame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    std::size_t CountLogs(LogKind kind) const {
        std::size_t n = 0;
        // Adds the comparison's result as 0 or 1.
        for (const auto& m : logs) n += m.kind == kind;
        return n;
    }

    RoutineScheduler scheduler;
    double gameTime = 0;
    double realTime = 0;
    double timeScale = 1;
    std::uint64_t frame = 0;
    testsupport::LogCapture capture;
    std::vector<LogMessage>& logs = capture.messages;
};

// The awaiter and both pointers are copied into the coroutine frame, so the caller's arguments may
// go, but what they point at must outlive the routine.
Task<> RecordFrameAfter(detail::TimedAwaiter wait, const RoutineScheduler* s, std::uint64_t* resumedAt) {
    co_await wait;
    *resumedAt = s->FrameCount();
}

struct TimedCase {
    const char* name;
    detail::TimedAwaiter wait;
    double timeScale;
    int startAfter;         // frames run before the routine starts
    std::uint64_t expected; // frames after the start; 0 = never
};

TEST_F(RoutineTest, TimedWaitsResumeOnTheExpectedFrame) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The awaiters are made here, before any routine starts, and the late-start rows still expect
    // 30 frames, so a wait is measured from the await and not from its creation. At double speed a
    // frame adds 1/30 s, so 0.5 s takes 15. At scale 0 game time stands still while real time goes
    // on.
    const TimedCase cases[] = {
        {"half second", WaitForSeconds(0.5), 1, 0, 30},
        {"half second from a later start", WaitForSeconds(0.5), 1, 7, 30},
        {"half second at double speed", WaitForSeconds(0.5), 2, 0, 15},
        {"paused game time never runs out", WaitForSeconds(0.5), 0, 0, 0},
        {"realtime while paused", WaitForSecondsRealtime(0.5), 0, 0, 30},
        {"realtime from a later start", WaitForSecondsRealtime(0.5), 0, 13, 30},
        {"one step of time", WaitForSeconds(kStep), 1, 0, 1},
        {"zero seconds is the next frame", WaitForSeconds(0), 1, 0, 1},
        {"negative seconds is the next frame", WaitForSeconds(-1), 1, 0, 1},
        {"NaN seconds is the next frame", WaitForSeconds(nan), 1, 0, 1},
        {"zero realtime while paused", WaitForSecondsRealtime(0), 0, 0, 1},
        {"next frame", NextFrame(), 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paused case leaves its routine waiting with a pointer to the last round's resumedAt,
        // so it has to be dropped before the scheduler steps again.
        scheduler.StopAll();
        gameTime = realTime = 0;
        frame = 0;
        // The scheduler keeps times of its own, so they are set back along with the fixture's.
        scheduler.SetTimes(0, 0, 0);
        timeScale = c.timeScale;
        Frames(c.startAfter);

        std::uint64_t resumedAt = 0;
        scheduler.Start(RecordFrameAfter(c.wait, &scheduler, &resumedAt));
        // Even a wait of zero, negative or NaN seconds must suspend once instead of running on
        // inside Start.
        ASSERT_EQ(resumedAt, 0u) << "resumed before any step";
        // The cap of 120 frames ends the row that is meant never to resume; the longest wait
        // expected to end takes 30.
        for (int i = 0; i < 120 && resumedAt == 0; ++i) Frame();

        // Zero is kept as never, since subtracting from it would wrap around. A resume on frame 43
        // after 13 frames of lead gives 30.
        std::uint64_t after = resumedAt == 0 ? 0 : resumedAt - static_cast<std::uint64_t>(c.startAfter);
        EXPECT_EQ(after, c.expected);
    }
}

TEST_F(RoutineTest, RoutineStartedDuringUpdatesMeasuresFromThatFrame) {
    Frames(10);
    std::uint64_t nextFrameAt = 0, secondsAt = 0;
    // This is frame 11, and its step runs right after the update. NextFrame must sit that step out
    // and end on 12, while the half second ends on 11 + 30 = 41.
    Frame([&] {
        scheduler.Start(RecordFrameAfter(NextFrame(), &scheduler, &nextFrameAt));
        scheduler.Start(RecordFrameAfter(WaitForSeconds(0.5), &scheduler, &secondsAt));
    });
    EXPECT_EQ(nextFrameAt, 0u) << "must not end in the frame it was made in";
    Frames(40);
    EXPECT_EQ(nextFrameAt, 12u);
    EXPECT_EQ(secondsAt, 41u);
}

// The name is taken by value so that the frame owns it; a reference to the caller's temporary
// string would dangle after the first suspension.
Task<> Ticker(std::string name, int ticks, std::vector<std::string>* out) {
    for (int i = 0; i < ticks; ++i) {
        out->push_back(name + std::to_string(i));
        co_await NextFrame();
    }
    out->push_back(name + "done");
}

TEST_F(RoutineTest, NextFrameAdvancesEachRoutineOncePerStepInStartOrder) {
    std::vector<std::string> out;
    auto a = scheduler.Start(Ticker("a", 2, &out));
    auto b = scheduler.Start(Ticker("b", 3, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"a0", "b0"}));
    Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));
    Frame();
    // In the second step a leaves its loop and writes its last entry before b ticks, because
    // routines resume in the order they were started.
    EXPECT_EQ(out, (std::vector<std::string>{"a0", "b0", "a1", "b1", "adone", "b2"}));
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    EXPECT_EQ(scheduler.Count(), 1u);
    Frame();
    EXPECT_EQ(out.back(), "bdone");
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(RoutineTest, WaitUntilAndWaitWhile) {
    bool open = false;
    int predicateCalls = 0;
    std::uint64_t untilAt = 0, whileAt = 0;
    // Captures stay in the lambda object and are not copied into the coroutine frame, so the
    // lambda is held in a named local for as long as its routine may resume.
    auto until = [&]() -> Task<> {
        co_await WaitUntil([&] {
            ++predicateCalls;
            return open;
        });
        untilAt = frame;
    };
    auto whileClosed = [&]() -> Task<> {
        co_await WaitWhile([&] { return !open; });
        whileAt = frame;
    };
    scheduler.Start(until());
    scheduler.Start(whileClosed());
    Frames(3);
    EXPECT_EQ(untilAt, 0u);
    EXPECT_EQ(predicateCalls, 4) << "once when awaited, then once per step";
    // The update runs before the step, so the step of this same frame 4 already sees the change.
    Frame([&] { open = true; });
    EXPECT_EQ(untilAt, 4u);
    EXPECT_EQ(whileAt, 4u);

    // Already true: no suspension at all.
    bool ran = false;
    auto immediate = [&]() -> Task<> {
        co_await WaitUntil([] { return true; });
        ran = true;
    };
    auto handle = scheduler.Start(immediate());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, ThrowingPredicateRethrowsAtTheAwait) {
    bool armed = false;
    std::string caught;
    auto routine = [&]() -> Task<> {
        try {
            // The scheduler calls the predicate from its step, but the exception has to surface at
            // this co_await, where the routine's own try block can catch it.
            co_await WaitUntil([&]() -> bool {
                if (armed) throw std::runtime_error("bad predicate");
                return false;
            });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    scheduler.Start(routine());
    Frame();
    Frame([&] { armed = true; });
    EXPECT_EQ(caught, "bad predicate");
    EXPECT_EQ(scheduler.Count(), 0u);
    // The routine dealt with the exception itself, so the scheduler has nothing to log.
    EXPECT_EQ(CountLogs(LogKind::Exception), 0u);
}

TEST_F(RoutineTest, PredicateMayStopItsOwnRoutine) {
    RoutineHandle self;
    bool resumed = false, localGone = false;
    auto routine = [&]() -> Task<> {
        SetOnDestroy local{&localGone};
        co_await WaitUntil([&] {
            // The handle is assigned only after Start returns, and the first predicate call
            // happens inside Start on frame 0; testing for frame 2 keeps it from being used before
            // that. The predicate lives in the waiting frame, so the frame must last until the
            // call returns. It returns true on frame 2, yet the stop wins.
            if (frame == 2) scheduler.Stop(self);
            return frame >= 2;
        });
        resumed = true;
    };
    self = scheduler.Start(routine());
    Frames(3);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(localGone);
    EXPECT_EQ(scheduler.Count(), 0u);
}

Task<int> AddLater(int a, int b) {
    co_await NextFrame();
    co_return a + b;
}

// Takes two frames: x is 1 + 2 = 3 after the first, y is 3 + 10 = 13 after the second, and the
// result is 16.
Task<int> SumOfTwo() {
    int x = co_await AddLater(1, 2);
    int y = co_await AddLater(x, 10);
    co_return x + y;
}

// A unique_ptr can't be copied, so the result has to be moved out of the task.
Task<std::unique_ptr<std::string>> MakeName() {
    co_await NextFrame();
    co_return std::make_unique<std::string>("zavrel");
}

// Finishes without suspending, so awaiting it costs no frame.
Task<int> Immediately(int v) { co_return v; }

TEST_F(RoutineTest, NestedTasksReturnValues) {
    int sum = 0;
    std::string name;
    int kept = 0, keptAgain = 0;
    auto root = [&]() -> Task<> {
        sum = co_await SumOfTwo();
        auto owned = co_await MakeName();
        name = *owned;
        // Awaiting a named task leaves it alive with its result, so Result can still be read after
        // the await.
        Task<int> t = AddLater(2, 3);
        kept = co_await t;
        keptAgain = t.Result();
    };
    scheduler.Start(root());
    Frame();
    EXPECT_EQ(sum, 0);
    // The second step finishes SumOfTwo, and root goes straight on to await MakeName in that same
    // step. The name is therefore ready on frame 3 and the last sum on frame 4.
    Frame();
    EXPECT_EQ(sum, 16);
    Frame();
    EXPECT_EQ(name, "zavrel");
    Frame();
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(keptAgain, 5);
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(RoutineTest, TaskResultBeforeFinishingIsAnError) {
    Task<int> t = AddLater(1, 1);
    EXPECT_FALSE(t.IsDone());
    // Asking for the value too early must throw instead of waiting or giving a default.
    EXPECT_THROW(t.Result(), std::logic_error);
}

// Makes one nested task per level and suspends once, at the bottom. The way back adds 1 per level,
// so Deep(2) gives 1 + (1 + 0) = 2.
Task<int> Deep(int depth) {
    if (depth == 0) {
        co_await NextFrame();
        co_return 0;
    }
    co_return 1 + co_await Deep(depth - 1);
}

TEST_F(RoutineTest, LongChainsDoNotGrowTheStack) {
    // Deep nesting down to a suspension, then back up through every parent.
    int depth = -1;
    // If each finished child resumed its parent through an ordinary nested call, the way back up
    // would stack 20000 calls. Control has to pass between the frames without that growth.
    auto nested = [&]() -> Task<> { depth = co_await Deep(20000); };
    scheduler.Start(nested());
    Frame();
    EXPECT_EQ(depth, 20000);

    // Many children that finish without suspending, one after another.
    long total = 0;
    auto loop = [&]() -> Task<> {
        // Each child is done by the time it hands control back, so the whole loop runs inside
        // Start. A stack frame left behind per child would overflow the stack long before 200000.
        for (int i = 0; i < 200000; ++i) total += co_await Immediately(1);
    };
    scheduler.Start(loop());
    EXPECT_EQ(total, 200000);
}

Task<int> FailLater(const char* what) {
    co_await NextFrame();
    throw std::runtime_error(what);
    co_return 0;
}

// The unreachable co_return is what makes this function a coroutine. Without it the exception
// would leave the call itself instead of being stored in the task and rethrown at the co_await.
Task<int> FailNow() {
    throw std::invalid_argument("right away");
    co_return 0;
}

TEST_F(RoutineTest, ParentCatchesNestedException) {
    std::vector<std::string> caught;
    bool finished = false;
    auto root = [&]() -> Task<> {
        try {
            co_await FailNow();
        } catch (const std::invalid_argument& e) {
            caught.push_back(e.what());
        }
        try {
            co_await FailLater("after a frame");
        } catch (const std::runtime_error& e) {
            caught.push_back(e.what());
        }
        co_await NextFrame();
        finished = true;
    };
    scheduler.Start(root());
    // FailNow has already thrown inside Start. FailLater throws on frame 1, and the last wait ends
    // on frame 2.
    Frames(2);
    EXPECT_EQ(caught, (std::vector<std::string>{"right away", "after a frame"}));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(logs.empty());
}

TEST_F(RoutineTest, ExceptionEscapingARootIsLoggedAndEndsOnlyThatRoutine) {
    int ticks = 0;
    auto counter = [&]() -> Task<> {
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    };
    auto failing = []() -> Task<> { co_await FailLater("tree fell over"); };
    // Again the co_return makes the lambda a coroutine, so the throw happens while Start runs the
    // routine and not while its argument is being made.
    auto failingAtStart = []() -> Task<> {
        throw std::runtime_error("failed at start");
        co_return;
    };
    auto unknown = []() -> Task<> {
        co_await NextFrame();
        // An int has no what() text, yet this must be caught and logged like the others.
        throw 42;
    };

    // Healthy counters are started before and after the failing routines, so a failure that
    // disturbed either neighbour in the step would show in the tick count.
    auto first = scheduler.Start(counter());
    auto bad = scheduler.Start(failing());
    auto badAtStart = scheduler.Start(failingAtStart());
    auto odd = scheduler.Start(unknown());
    auto last = scheduler.Start(counter());
    EXPECT_FALSE(badAtStart.IsRunning());
    ASSERT_EQ(CountLogs(LogKind::Exception), 1u);
    EXPECT_NE(logs.back().text.find("failed at start"), std::string::npos);

    Frames(3);
    // One exception was logged during Start. The two others are thrown on frame 1, which makes
    // three.
    EXPECT_EQ(CountLogs(LogKind::Exception), 3u);
    bool sawTreeFell = false;
    for (const auto& m : logs)
        sawTreeFell |= m.kind == LogKind::Exception && m.text.find("tree fell over") != std::string::npos;
    EXPECT_TRUE(sawTreeFell);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_FALSE(odd.IsRunning());
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(last.IsRunning());
    // Two counters over three frames.
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(scheduler.Count(), 2u);
}

struct OwnerProbe {
    bool resumed = false;
    bool rootLocalGone = false;
    bool childLocalGone = false;
};

// The wait sits in a nested task, so dropping the routine has to destroy two frames, the root's
// and this one. 0.25 s is 15 frames.
Task<int> ChildWithLocal(OwnerProbe* p) {
    SetOnDestroy local{&p->childLocalGone};
    co_await WaitForSeconds(0.25);
    co_return 1;
}

Task<> OwnedRoutine(OwnerProbe* p) {
    SetOnDestroy local{&p->rootLocalGone};
    co_await ChildWithLocal(p);
    p->resumed = true;
}

TEST_F(RoutineTest, DeadOwnerDropsTheRoutineAndItsFrames) {
    enum class Death { BetweenFrames, MarkedForDestruction, EarlierInTheSameStep, TokenReleased };
    struct Case {
        const char* name;
        Death death;
    };
    const Case cases[] = {
        {"owner dies between frames", Death::BetweenFrames},
        {"owner marked for destruction, not yet freed", Death::MarkedForDestruction},
        {"owner killed by an earlier routine in the step", Death::EarlierInTheSameStep},
        {"owner's token released", Death::TokenReleased},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.StopAll();
        OwnerProbe probe;
        LifeTokenPtr owner = MakeLifeToken();

        // Kills the owner on the frame the child's wait runs out.
        auto killer = [](LifeTokenPtr token) -> Task<> {
            // Same length as the child's wait and started earlier, so on frame 15 this routine
            // resumes first. The owned routine is due in that very step and must find its owner
            // dead.
            co_await WaitForSeconds(0.25);
            token->alive = false;
        };
        if (c.death == Death::EarlierInTheSameStep) scheduler.Start(killer(owner));
        auto handle = scheduler.Start(OwnedRoutine(&probe), owner);
        EXPECT_TRUE(handle.IsRunning());
        // Five of the 15 frames, so the wait is still running when the owner dies.
        Frames(5);

        if (c.death == Death::BetweenFrames) owner->alive = false;
        if (c.death == Death::MarkedForDestruction) owner->destroying = true;
        // The test gives up its own reference, so this case holds only if the scheduler doesn't
        // keep the token alive itself.
        if (c.death == Death::TokenReleased) owner.reset();
        // Goes well past frame 15, so a routine that had survived would have set resumed.
        Frames(30);

        EXPECT_FALSE(probe.resumed);
        EXPECT_TRUE(probe.childLocalGone);
        EXPECT_TRUE(probe.rootLocalGone);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(scheduler.Count(), 0u);
    }
}

TEST_F(RoutineTest, OwnerDeadAtStartNeverRuns) {
    bool ran = false;
    auto routine = [&]() -> Task<> {
        ran = true;
        co_return;
    };
    LifeTokenPtr freed = MakeLifeToken(), marked = MakeLifeToken();
    freed->alive = false;
    marked->destroying = true;
    // Start takes the task but must not run any of its body, not even the part before the first
    // suspension.
    EXPECT_FALSE(scheduler.Start(routine(), freed).IsRunning());
    EXPECT_FALSE(scheduler.Start(routine(), marked).IsRunning());
    EXPECT_FALSE(ran);
}

TEST_F(RoutineTest, StopOwnedByStopsOnlyThatOwnersRoutines) {
    LifeTokenPtr a = MakeLifeToken(), b = MakeLifeToken();
    OwnerProbe pa1, pa2, pb;
    scheduler.Start(OwnedRoutine(&pa1), a);
    scheduler.Start(OwnedRoutine(&pa2), a);
    auto hb = scheduler.Start(OwnedRoutine(&pb), b);
    scheduler.StopOwnedBy(a);
    // Checked before any step, so StopOwnedBy has to destroy the frames itself and not leave it to
    // the next step.
    EXPECT_TRUE(pa1.rootLocalGone && pa1.childLocalGone && pa2.rootLocalGone);
    EXPECT_FALSE(pb.rootLocalGone);
    EXPECT_EQ(scheduler.Count(), 1u);
    // 0.25 s is exactly 15 frames, so b's routine is due in the last of them.
    Frames(15);
    EXPECT_TRUE(pb.resumed);
    EXPECT_FALSE(pa1.resumed || pa2.resumed);
}

TEST_F(RoutineTest, StopDestroysAWaitingRoutine) {
    OwnerProbe probe;
    auto handle = scheduler.Start(OwnedRoutine(&probe));
    Frame();
    scheduler.Stop(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(probe.childLocalGone);
    EXPECT_TRUE(probe.rootLocalGone);
    scheduler.Stop(handle); // already gone: nothing happens
    // An empty handle refers to no routine and must be accepted like a finished one.
    scheduler.Stop(RoutineHandle{});
    Frames(30);
    EXPECT_FALSE(probe.resumed);
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextSuspension) {
    RoutineHandle self;
    bool afterStop = false, resumedAgain = false, localGone = false;
    auto routine = [&]() -> Task<> {
        SetOnDestroy local{&localGone};
        co_await NextFrame();
        // The routine is running, so its frame can't be destroyed here. It goes on to the next
        // co_await and ends there, within the same step, so a single Frame is enough to see
        // localGone.
        scheduler.Stop(self);
        afterStop = true;
        co_await NextFrame();
        resumedAgain = true;
    };
    self = scheduler.Start(routine());
    Frame();
    EXPECT_TRUE(afterStop);
    EXPECT_TRUE(localGone);
    EXPECT_FALSE(self.IsRunning());
    Frames(3);
    EXPECT_FALSE(resumedAgain);
}

TEST_F(RoutineTest, HandleOutlivesItsScheduler) {
    bool localGone = false;
    RoutineHandle handle;
    {
        RoutineScheduler local;
        // At the closing brace the lambda is destroyed before the scheduler, so the flag is passed
        // as a parameter, which the frame holds, and not captured.
        auto routine = [](bool* gone) -> Task<> {
            SetOnDestroy l{gone};
            co_await Deep(3);
        };
        handle = local.Start(routine(&localGone));
        EXPECT_TRUE(handle.IsRunning());
    }
    EXPECT_TRUE(localGone) << "scheduler must destroy frames on shutdown";
    // The scheduler is gone by now, so the handle must be able to answer without reaching into it.
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, StartingFromInsideARoutineRunsItRightAway) {
    std::vector<std::string> out;
    auto inner = [&]() -> Task<> {
        out.push_back("inner start");
        co_await NextFrame();
        out.push_back("inner resumed " + std::to_string(frame));
    };
    auto outer = [&]() -> Task<> {
        co_await NextFrame();
        out.push_back("outer before");
        // The inner routine runs nested inside this call up to its first suspension, then outer
        // carries on. Started during a step, inner is not resumed again in that step.
        scheduler.Start(inner());
        out.push_back("outer after");
        co_await NextFrame();
        out.push_back("outer resumed " + std::to_string(frame));
    };
    scheduler.Start(outer());
    Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"outer before", "inner start", "outer after"}));
    EXPECT_EQ(scheduler.Count(), 2u);
    Frame();
    EXPECT_EQ(out, (std::vector<std::string>{"outer before", "inner start", "outer after", "outer resumed 2",
                                             "inner resumed 2"}));
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(RoutineTest, RoutineThatNeverSuspendsFinishesInStart) {
    int value = 0;
    auto routine = [&]() -> Task<> { value = co_await Immediately(7); };
    auto handle = scheduler.Start(routine());
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(scheduler.Count(), 0u);
    // A default-made task holds no coroutine; Start must return a handle that isn't running.
    EXPECT_FALSE(scheduler.Start(Task<>{}).IsRunning());
}

// A coroutine the scheduler knows nothing about, to await from outside a routine.
struct Eager {
    // With suspend_never at both ends the body starts inside the call and the frame frees itself
    // at the end, so Eager needs no handle to it.
    struct promise_type {
        Eager get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        // An exception that got past the handlers in the body would end the test program.
        void unhandled_exception() { std::terminate(); }
    };
};

TEST_F(RoutineTest, WaitingOutsideARoutineIsALogicError) {
    int caught = 0;
    auto eager = [](int* count) -> Eager {
        try {
            // The awaiter must throw here and not suspend. With no scheduler to resume it, a
            // suspended coroutine would leave the count below 2.
            co_await NextFrame();
        } catch (const std::logic_error&) {
            ++*count;
        }
        try {
            co_await WaitUntil([] { return false; });
        } catch (const std::logic_error&) {
            ++*count;
        }
    };
    eager(&caught);
    EXPECT_EQ(caught, 2);
}

TEST_F(RoutineTest, ForeignSuspensionIsReportedAndStopped) {
    bool localGone = false;
    auto routine = [&]() -> Task<> {
        SetOnDestroy local{&localGone};
        // This awaiter registers no wait with the scheduler, so nothing would ever resume the
        // routine. Start has to notice, log one error and destroy the frame, all before any step.
        co_await std::suspend_always{};
    };
    auto handle = scheduler.Start(routine());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(localGone);
    EXPECT_EQ(CountLogs(LogKind::Error), 1u);
}

TEST_F(RoutineTest, LocalsTouchingTheSchedulerWhileDying) {
    // A dying frame stops a later routine and starts a new one; the step
    // in progress must cope with both.
    struct OnDestroy {
        std::function<void()> fn;
        // Runs arbitrary code while a coroutine frame is being destroyed, which is how this test
        // calls back into the scheduler at that moment.
        ~OnDestroy() { fn(); }
    };
    LifeTokenPtr owner = MakeLifeToken();
    bool laterResumed = false, laterGone = false, replacementRan = false;
    RoutineHandle later;
    auto dying = [&]() -> Task<> {
        OnDestroy d{[&] {
            scheduler.Stop(later);
            // This lambda is a temporary that is gone once the statement ends, while its routine
            // lives on to the next frame. It therefore takes the flag as a parameter instead of
            // capturing it.
            scheduler.Start([](bool* ran) -> Task<> {
                *ran = true;
                co_await NextFrame();
            }(&replacementRan));
        }};
        co_await NextFrame();
        co_await NextFrame();
    };
    auto laterRoutine = [&]() -> Task<> {
        SetOnDestroy l{&laterGone};
        co_await NextFrame();
        co_await NextFrame();
        laterResumed = true;
    };
    scheduler.Start(dying(), owner);
    // Started after the dying routine, so the step hasn't reached it yet when the destructor stops
    // it.
    later = scheduler.Start(laterRoutine());
    // With its owner dead the first routine is dropped during the step, so its destructor runs
    // there and not in its body.
    owner->alive = false;
    Frame();
    EXPECT_TRUE(laterGone);
    EXPECT_FALSE(laterResumed);
    EXPECT_TRUE(replacementRan);
    // Only the replacement is left. Its NextFrame is not served by the step it was started in, so
    // it ends one frame later.
    EXPECT_EQ(scheduler.Count(), 1u);
    Frame();
    EXPECT_EQ(scheduler.Count(), 0u);
}

TEST_F(RoutineTest, CompletionResumesWaitersWithTheResult) {
    Completion<int> load;
    Completion<> ready;
    std::vector<int> got;
    bool readySeen = false;
    // Each waiter gets its own copy of the completion, and a result set on the original must still
    // reach them, so copies share one state.
    auto waiter = [&](Completion<int> c) -> Task<> { got.push_back(co_await c); };
    auto readyWaiter = [&]() -> Task<> {
        co_await ready;
        readySeen = true;
    };
    scheduler.Start(waiter(load));
    scheduler.Start(waiter(load));
    scheduler.Start(readyWaiter());
    Frames(2);
    EXPECT_TRUE(got.empty());
    Frame([&] {
        EXPECT_TRUE(load.SetResult(5));
        // The first result stands: a second one is turned down with false, and both waiters still
        // read 5.
        EXPECT_FALSE(load.SetResult(6));
        ready.SetResult();
    });
    EXPECT_EQ(got, (std::vector<int>{5, 5}));
    EXPECT_TRUE(readySeen);

    // Already done: no suspension.
    scheduler.Start(waiter(load));
    // Checked right after Start, with no frame in between.
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(RoutineTest, CompletionExceptionRethrowsInTheWaiter) {
    Completion<std::string> load;
    std::string caught;
    auto waiter = [&]() -> Task<> {
        try {
            co_await load;
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    scheduler.Start(waiter());
    // Set during the update, so the step of the same frame resumes the waiter, and the exception
    // comes out of its co_await.
    Frame([&] { load.SetException(std::make_exception_ptr(std::runtime_error("missing asset"))); });
    EXPECT_EQ(caught, "missing asset");
    // A completion that ended in an exception counts as done too.
    EXPECT_TRUE(load.IsDone());
}

} // namespace
