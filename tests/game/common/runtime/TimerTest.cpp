/*
 * Pins down the behaviour of single timers: when delays, repeats and tweens report, how the states
 * move, and what the setters and the text do. Frames steps a real engine by fixed amounts, and
 * callbacks write into locals that the test then compares. One rule explains the expected frames:
 * a tick first asks whether the span is already reached, and adds time only if it is not, so
 * completion comes one tick later and adds nothing. Timers from the delay factories are then
 * killed and dropped from the list, while one from Create stays Completed and can run again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/Timer.h"
#include "game/common/runtime/TimerExtension.h"
#include "game/common/runtime/TimerManager.h"

using KestinCommon::Timer;
using KestinCommon::TimerManager;
using State = Timer::State;

namespace {

// 2026-03-02 09:00:00 UTC.
constexpr std::int64_t kStartUtc = engine::Clock::UnixEpochTicks + 1'772'442'000LL * engine::Clock::TicksPerSecond;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        engine::Clock::Freeze(kStartUtc);
        world = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        world.reset();
        engine::Clock::Reset();
        engine::Log::SetEchoToStderr(true);
    }

    // Runs frames of `dt` seconds; the first frame of the engine is the
    // first scheduler pass.
    void Frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) world->Step(dt);
    }
    // Inside a callback this is the frame being stepped, counted from 1 within a test.
    std::uint64_t Frame() const { return engine::Time::FrameCount(); }
    // Needs a living engine, because asking for the instance may create the scheduler.
    static bool Registered(const std::shared_ptr<Timer>& timer) {
        for (const auto& t : TimerManager::Instance().GetCurrentList())
            if (t == timer) return true;
        return false;
    }
    // Journal of state changes as names.
    static void RecordStates(const std::shared_ptr<Timer>& timer, std::vector<std::string>& out) {
        // The names go into the caller's list by reference, so that list must outlive the later
        // state changes.
        timer->SetOnStateChanged([&out](State s, Timer&) { out.emplace_back(engine::EnumToName(s)); });
    }

    std::unique_ptr<engine::Engine> world;
};

struct ReachCase {
    const char* name;
    double dt;
    float span;
    int expectedFrame; // the frame whose pass runs the action
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class TimerReachTest : public TimerTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(TimerReachTest, DelayRunsOnTheTickAfterTheSpanIsReached) {
    const ReachCase& c = GetParam();
    std::vector<std::uint64_t> ranAt;
    auto timer = Timer::DelayAction(c.span, [&] { ranAt.push_back(Frame()); });

    // Stops one frame short of the action: the time must be there already, but nothing may have
    // run.
    Frames(c.expectedFrame - 1, c.dt);
    EXPECT_TRUE(ranAt.empty());
    // The small tolerance is needed because a sum of float steps may end just under the span and
    // still count as reached.
    EXPECT_GE(timer->TimeElapsed(), c.span * (1 - 1e-6f)) << "the span is reached one tick earlier";
    float reached = timer->TimeElapsed();

    Frames(1, c.dt);
    ASSERT_EQ(ranAt, std::vector<std::uint64_t>{static_cast<std::uint64_t>(c.expectedFrame)});
    EXPECT_EQ(timer->TimeElapsed(), reached) << "the completing tick does not advance the time";
    EXPECT_EQ(timer->CurrentState(), State::Killed);
    EXPECT_FALSE(Registered(timer)) << "auto-killed timers leave at the end of the frame";

    // Further frames, in which a timer that was not really finished would run its action again.
    Frames(3, c.dt);
    EXPECT_EQ(ranAt.size(), 1u);
}

// LongCountdown adds 36000 small steps, where rounding that builds up would move the action to
// another frame.
INSTANTIATE_TEST_SUITE_P(Steps, TimerReachTest,
                         ::testing::Values(ReachCase{"TenthsOfASecond", 0.1, 1, 11},
                                           ReachCase{"SixtyPerSecond", 1.0 / 60, 1, 61},
                                           // 1/50 as a float is a hair short; fifty of them still reach 1.
                                           ReachCase{"FiftyPerSecond", 1.0 / 50, 1, 51},
                                           ReachCase{"Overshoot", 0.3, 1, 5},
                                           ReachCase{"LongCountdown", 1.0 / 60, 600, 36001}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TimerTest, NextFrameDelayRunsOnTheFirstPassWithoutAdvancing) {
    int ran = 0;
    auto timer = Timer::DelayActionNextFrame([&] { ++ran; });
    EXPECT_EQ(timer->CurrentState(), State::Running);
    // There is no span to wait for, so the very first tick completes the timer and its time stays
    // at zero.
    Frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(timer->TimeElapsed(), 0.0f);
    EXPECT_EQ(timer->CurrentState(), State::Killed);
}

TEST_F(TimerTest, RepeatReportsEachNewCountOnceThenCompletes) {
    struct Call {
        std::uint64_t frame;
        int count;
        // Lets EXPECT_EQ compare whole vectors of calls.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> repeats;
    std::vector<std::uint64_t> completed;
    // Declared first so that the callback can capture it. It is null until the factory returns,
    // which is fine because callbacks wait for a frame.
    std::shared_ptr<Timer> timer;
    timer = Timer::Repeat(
        1, 0.25f,
        [&] {
            repeats.push_back({Frame(), timer->RepeatCount()});
        },
        [&] { completed.push_back(Frame()); });

    // The count is the elapsed time divided by the period, rounded down: 0.3 / 0.25 gives 1 in
    // frame 3 and 0.8 / 0.25 gives 3 in frame 8. Frames in which it stays the same report nothing.
    // The span is reached in frame 10, so completion falls in frame 11, and frame 12 must add
    // nothing.
    Frames(12);
    // Elapsed 0.3, 0.5, 0.8 and 1.0.
    EXPECT_EQ(repeats, (std::vector<Call>{{3, 1}, {5, 2}, {8, 3}, {10, 4}}));
    EXPECT_EQ(completed, std::vector<std::uint64_t>{11});
}

TEST_F(TimerTest, OneLongTickCrossingSeveralPeriodsReportsOnce) {
    std::vector<int> counts;
    std::shared_ptr<Timer> timer;
    timer = Timer::EndlessRepeat(0.25f, [&] { counts.push_back(timer->RepeatCount()); });
    // 0.6 / 0.25 is 2.4, so the count jumps from 0 to 2. The callback runs once with the final
    // value, not once for each period crossed.
    Frames(1, 0.6);
    EXPECT_EQ(counts, std::vector<int>{2});
    Frames(1, 0.1);
    EXPECT_EQ(counts, std::vector<int>{2}) << "0.7 s is still two periods";
}

TEST_F(TimerTest, ZeroPeriodSaturatesTheRepeatCount) {
    int repeats = 0;
    // No period is set, so it is zero and the division has no finite result.
    auto timer = Timer::Create()->SetTimeSpan(5)->SetOnRepeatChanged([&](Timer&) { ++repeats; })->Run();
    Frames(3);
    EXPECT_EQ(timer->RepeatCount(), std::numeric_limits<std::int32_t>::max());
    // Once at the maximum the count cannot change again, so the later frames have nothing to
    // report.
    EXPECT_EQ(repeats, 1);
}

TEST_F(TimerTest, EndlessTimersNeverCompleteAndReadNoProgress) {
    int completed = 0;
    auto endless = Timer::Endless()->SetOnComplete([&](Timer&) { ++completed; });
    auto everyFrame = Timer::UpdateInEveryFrame([&](Timer&) {});
    Frames(50);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(endless->CurrentState(), State::Running);
    EXPECT_EQ(everyFrame->CurrentState(), State::Running);
    EXPECT_FALSE(endless->IsRunComplete());
    // Without an end there is no fraction to give, so progress reads 0 however long the timer
    // runs.
    EXPECT_EQ(endless->Progress(), 0.0f);
    EXPECT_NEAR(endless->TimeElapsed(), 5.0f, 1e-4f);
    // Endless timers count time away from the application by default.
    EXPECT_TRUE(endless->IsCountSleepTime());
}

TEST_F(TimerTest, EveryFrameAndUntilTrueCallbacksRunEachTick) {
    int frames = 0;
    Timer* seen = nullptr;
    auto every = Timer::UpdateInEveryFrame([&](Timer& t) {
        ++frames;
        seen = &t;
    });
    int polls = 0;
    // Answers false twice and true on the third poll, so frames 4 and 5 must not ask again.
    auto until = Timer::UpdateUntilReturnTrue([&] { return ++polls == 3; });
    Frames(5);
    EXPECT_EQ(frames, 5);
    // The callback receives the very timer that the factory returned, not a copy.
    EXPECT_EQ(seen, every.get());
    EXPECT_EQ(polls, 3) << "killed by the true answer, never asked again";
    EXPECT_EQ(until->CurrentState(), State::Killed);
}

TEST_F(TimerTest, TweenReportsCurvedProgressAndEndsWithOneAfterCompleting) {
    std::vector<std::string> journal;
    // Steps of 0.125 on a span of 0.5 give 0.25, 0.5, 0.75 and 1, all exact in binary; squared and
    // cut to four characters they read 0.06, 0.25, 0.56 and 1.00.
    auto timer = Timer::Tween(
        0.5f, [&](float p) { journal.push_back("progress " + std::to_string(p).substr(0, 4)); },
        [](float p) { return p * p; });
    // The main screen's countdown swaps in its own completion this way.
    timer->SetOnComplete([&](Timer&) { journal.push_back("complete"); });
    timer->SetOnStateChanged([&](State s, Timer&) { journal.push_back(std::string(engine::EnumToName(s))); });

    // Four frames reach the span and the fifth completes. Within that fifth tick the order is
    // state change, completion callback, auto-kill, and then a last progress report, which comes
    // although the timer is already killed. Frames 6 and 7 are silent.
    Frames(7, 0.125);
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 0.06", "progress 0.25", "progress 0.56", "progress 1.00",
                                                 "Completed", "complete", "Killed", "progress 1.00"}));
}

TEST_F(TimerTest, ZeroSpanReadsAsDoneRatherThanNotANumber) {
    std::vector<float> seen;
    Timer::Tween(0, [&](float p) { seen.push_back(p); });
    // Zero divided by zero would be not a number, so a span of zero has to count as complete at
    // full progress.
    Frames(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 1.0f);
}

TEST_F(TimerTest, PauseRunResetAndRestartMoveTheStateAsDocumented) {
    std::vector<std::string> states;
    auto timer = Timer::Create()->SetTimeSpan(10);
    RecordStates(timer, states);

    timer->Pause();
    EXPECT_TRUE(states.empty()) << "an idle timer does not pause";
    // Writes the state directly, without Run or Pause, to show that reports come only from real
    // changes.
    timer->SetCurrentState(State::Idle);
    EXPECT_TRUE(states.empty()) << "writing the current state reports nothing";

    timer->Run();
    // Four frames running, four paused and two running again: six of ten count, hence 0.6.
    Frames(4);
    timer->Pause();
    Frames(4);
    EXPECT_NEAR(timer->TimeElapsed(), 0.4f, 1e-6f) << "paused timers keep their time";
    timer->Run();
    Frames(2);
    EXPECT_NEAR(timer->TimeElapsed(), 0.6f, 1e-6f) << "Run resumes from the kept time";

    // Restart passes through Idle before running again, which gives the second "Idle", "Running"
    // pair in the list at the end.
    timer->Restart();
    EXPECT_EQ(timer->TimeElapsed(), 0.0f);
    // The time is back at zero, so the three frames of 0.1 cross three periods of 0.1.
    timer->SetTimeRepeat(0.1f);
    Frames(3);
    EXPECT_EQ(timer->RepeatCount(), 3);
    // Clears time and count and leaves the timer Idle, which is the last state recorded.
    timer->Reset();
    EXPECT_EQ(timer->TimeElapsed(), 0.0f);
    EXPECT_EQ(timer->RepeatCount(), 0);

    EXPECT_EQ(states, (std::vector<std::string>{"Running", "Idle", "Running", "Idle", "Running", "Idle"}));
}

TEST_F(TimerTest, CompletedTimerWithoutAutoKillStaysAndCanRunAgain) {
    int completions = 0;
    std::vector<std::string> states;
    // Two frames reach the span and the third completes. Nothing kills the timer afterwards, so it
    // stays in the list.
    auto timer = Timer::Create()->SetTimeSpan(0.2f)->SetOnComplete([&](Timer&) { ++completions; })->Run();
    Frames(3);
    ASSERT_EQ(timer->CurrentState(), State::Completed);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(Registered(timer));

    RecordStates(timer, states);
    timer->Pause();
    Frames(3);
    EXPECT_TRUE(states.empty()) << "a completed timer neither pauses nor ticks";

    // Run does not clear the time. The span is still reached, so one tick is enough to complete
    // again.
    timer->Run();
    Frames(1);
    EXPECT_EQ(completions, 2) << "still at its span, it completes again on the next tick";

    // Restart does clear it, so the full three frames are needed: two to reach the span and one to
    // complete.
    timer->Restart();
    Frames(2);
    EXPECT_EQ(completions, 2);
    Frames(1);
    EXPECT_EQ(completions, 3);
}

TEST_F(TimerTest, StateCallbackKillingOnCompletionSuppressesTheCompletion) {
    int completions = 0;
    auto timer = Timer::DelayAction(0.1f, [&] { ++completions; });
    // The state callback runs before the completion callback, so a kill made here comes in time to
    // stop the action.
    timer->SetOnStateChanged([](State s, Timer& t) {
        if (s == State::Completed) KestinCommon::TimerExtension::TryKill(&t);
    });
    Frames(3);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(timer->CurrentState(), State::Killed);
}

TEST_F(TimerTest, SettersReplaceTheFactoryCallbacks) {
    int delayed = 0;
    int replaced = 0;
    // The factory puts its action into the completion callback, so setting another one replaces it
    // and does not add to it.
    auto timer = Timer::DelayAction(0.1f, [&] { ++delayed; })->SetOnComplete([&](Timer&) { ++replaced; });
    Frames(3);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(replaced, 1);
}

TEST_F(TimerTest, CallbackMayReplaceItselfWhileRunning) {
    std::string seen;
    auto timer = Timer::Create()->SetTimeSpan(0.1f);
    // The text is captured by value and therefore lives inside the closure. At 64 characters it is
    // too long for the usual small-string buffer and sits on the heap, so reading it after the
    // closure was destroyed would be a use after free.
    timer->SetOnComplete([&seen, text = std::string(64, 'x')](Timer& t) {
        t.SetOnComplete(nullptr);
        seen = text; // the closure must survive its own replacement
    });
    timer->Run();
    Frames(3);
    EXPECT_EQ(seen, std::string(64, 'x'));
}

TEST_F(TimerTest, WritingProgressMovesTimeAndReportsButKeepsTheState) {
    std::vector<float> reported;
    auto timer =
        Timer::Create()->SetTimeSpan(4)->SetOnProgressUpdate([&](Timer& t) { reported.push_back(t.Progress()); });
    // Takes effect at once, with no frame and no Run: 0.25 of 4 seconds is 1 second elapsed, and
    // the progress callback is called directly.
    timer->SetProgress(0.25f);
    EXPECT_EQ(timer->TimeElapsed(), 1.0f);
    EXPECT_EQ(timer->TimeLeft(), 3.0f);
    EXPECT_EQ(timer->CurrentState(), State::Idle);
    EXPECT_EQ(reported, std::vector<float>{0.25f});

    // 1.5 of 4 seconds is 6 elapsed, which leaves -2. Time is stored as written; only the value
    // read back as progress stops at 1.
    timer->SetProgress(1.5f);
    EXPECT_EQ(timer->TimeElapsed(), 6.0f) << "not clamped";
    EXPECT_EQ(timer->TimeLeft(), -2.0f);
    EXPECT_EQ(timer->Progress(), 1.0f) << "but the reading is";
    EXPECT_TRUE(timer->IsRunComplete());
}

TEST_F(TimerTest, ScaledFrameTimeDrivesTimers) {
    auto timer = Timer::Endless();
    // Each step of 0.1 counts as 0.05, so four frames give 0.2.
    engine::Time::SetTimeScale(0.5);
    Frames(4);
    EXPECT_NEAR(timer->TimeElapsed(), 0.2f, 1e-6f);
}

TEST_F(TimerTest, TextShowsTimeNameLayerStateAndProgress) {
    auto countdown = Timer::Tween(2)->SetName("feed")->SetLayer("ui");
    // 0.5 of the 2 seconds is the 0.25 in the text. The second timer is made after this step and
    // still shows 0.
    Frames(1, 0.5);
    auto plain = Timer::Create()->SetName("idle")->SetTimeSpan(3);
    // The fields are creation time, name, layer, state and progress, separated by single spaces.
    // The creation time is empty here, hence the leading space.
    EXPECT_EQ(countdown->ToString(), " feed ui Running 0.25");
    EXPECT_EQ(plain->ToString(), " idle  Idle 0") << "no call stack and no layer leave empty fields";
    // One line for each listed timer in creation order, without a line break at the end. A timer
    // that was never run is listed too.
    EXPECT_EQ(TimerManager::Instance().ToString(), " feed ui Running 0.25\n idle  Idle 0");
}

TEST_F(TimerTest, CallStackIsCapturedOnlyInDebugBuilds) {
    // 12:34:56 UTC; the local zone may shift hours and minutes, never seconds.
    engine::Clock::Freeze(kStartUtc + (3 * 3600 + 34 * 60 + 56) * engine::Clock::TicksPerSecond);
    auto timer = Timer::Create();
    // May be called in either build; where capture is compiled out it leaves both texts empty.
    timer->EnableCallStack();
#if KESTIN_TIMER_CALLSTACK
    // The format is hours, minutes and seconds joined by underscores, and only the 56 can be
    // fixed.
    EXPECT_TRUE(std::regex_match(timer->CreateTime(), std::regex(R"(\d\d_\d\d_56)"))) << timer->CreateTime();
    EXPECT_FALSE(timer->CallStack().empty());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the creation time.
    EXPECT_EQ(timer->ToString().rfind(timer->CreateTime() + " ", 0), 0u);
#else
    EXPECT_EQ(timer->CreateTime(), "");
    EXPECT_EQ(timer->CallStack(), "");
#endif
}

TEST_F(TimerTest, MakingATimerWithoutAnEngineIsAnError) {
    // Removed early; the reset in TearDown then finds an empty pointer and does nothing.
    world.reset();
    EXPECT_THROW(Timer::Create(), std::logic_error);
    // Killing by layer needs no scheduler: without one there are no timers to match, so it returns
    // quietly where Create has to throw.
    EXPECT_NO_THROW(Timer::KillTimerByLayer("ui"));
}

} // namespace
