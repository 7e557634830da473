/*
 * Checks that a coroutine can await a Timer, and that the helpers for killing and querying timers
 * accept null and finished ones. Each test runs a real engine on a frozen clock: Frames steps it,
 * the timer changes state, and the waiting routine resumes during a step and writes what it got
 * into an Outcome. A kill made between steps is therefore seen by the timer at once, but by the
 * routine only in the next frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/common/runtime/Timer.h"
#include "game/common/runtime/TimerExtension.h"
#include "game/common/runtime/TimerManager.h"

using KestinCommon::Timer;
using KestinCommon::TimerExtension;
using KestinCommon::TimerManager;
using State = Timer::State;

namespace {

struct Outcome {
    // Empty until the await returns, which is how the tests tell a waiting routine from a finished
    // one.
    std::optional<State> state;
    // The frame in which the routine resumed.
    std::uint64_t frame = 0;
};

// The shared pointer is taken by value, so the suspended coroutine keeps the timer alive. The
// Outcome is only pointed to and must still exist when the routine resumes.
engine::Task<void> AwaitTimer(std::shared_ptr<Timer> timer, Outcome* out) {
    out->state = co_await timer;
    out->frame = engine::Time::FrameCount();
}

// A plain pointer cannot have its own co_await operator, so the awaiter is asked for by name.
// Nothing here keeps the timer alive; the caller must.
engine::Task<void> AwaitRawTimer(Timer* timer, Outcome* out) {
    out->state = co_await TimerExtension::GetAwaiter(timer);
    out->frame = engine::Time::FrameCount();
}

class TimerExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        engine::Clock::Freeze(engine::Clock::UnixEpochTicks);
        world = std::make_unique<engine::Engine>();
    }
    // Undoes SetUp in reverse: the engine goes down while the clock is still frozen and the log
    // still quiet.
    void TearDown() override {
        world.reset();
        engine::Clock::Reset();
        engine::Log::SetEchoToStderr(true);
    }
    void Frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) world->Step(dt);
    }

public:
    // Public because the lambdas in the case table reach it from outside the class.
    std::unique_ptr<engine::Engine> world;
};

TEST_F(TimerExtensionTest, AwaitResumesWithCompletedInTheFrameTheTimerRanOut) {
    Outcome out;
    auto timer = Timer::DelayAction(0.3f);
    world->StartRoutine(AwaitTimer(timer, &out));
    // Three steps of 0.1 reach the 0.3 span, but a timer completes on the tick after that, so the
    // routine is still waiting until frame 4.
    Frames(3);
    EXPECT_FALSE(out.state.has_value());
    Frames(2);
    // The routine got the state that ended its wait, though the timer itself has moved on to
    // Killed.
    EXPECT_EQ(out.state, State::Completed) << "the auto-kill that follows does not change the result";
    EXPECT_EQ(out.frame, 4u);
    EXPECT_EQ(timer->CurrentState(), State::Killed);
}

TEST_F(TimerExtensionTest, AwaitYieldsKilledWhenKilledFirst) {
    Outcome out;
    auto timer = Timer::Endless();
    world->StartRoutine(AwaitTimer(timer, &out));
    Frames(2);
    TimerExtension::TryKill(timer);
    EXPECT_FALSE(out.state.has_value()) << "routines resume between frames";
    Frames(1);
    EXPECT_EQ(out.state, State::Killed);
    EXPECT_EQ(out.frame, 3u);
}

struct OverCase {
    const char* name;
    // A function and not a ready timer: the table is built when the tests are registered, before
    // SetUp, and a timer cannot be made without an engine.
    std::function<std::shared_ptr<Timer>(TimerExtensionTest&)> make;
    State expected;
};

void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

class TimerAwaitOverTest : public TimerExtensionTest, public ::testing::WithParamInterface<OverCase> {};

TEST_P(TimerAwaitOverTest, AwaitingAFinishedTimerResumesAtOnce) {
    auto timer = GetParam().make(*this);
    Outcome out;
    // No frame is stepped, so a filled Outcome proves that the await did not suspend past this
    // call.
    world->StartRoutine(AwaitRawTimer(timer.get(), &out));
    EXPECT_EQ(out.state, GetParam().expected);
}

// A null timer reads as Killed, so awaiting one returns instead of waiting for a change that
// cannot come.
INSTANTIATE_TEST_SUITE_P(
    Finished, TimerAwaitOverTest,
    ::testing::Values(OverCase{"Completed",
                               [](TimerExtensionTest& fixture) {
                                   // Made with Create because such a timer stays Completed; one
                                   // from DelayAction would go on to Killed. The first step
                                   // reaches the span, the second completes it.
                                   auto timer = Timer::Create()->SetTimeSpan(0.1f)->Run();
                                   fixture.world->Step(0.1);
                                   fixture.world->Step(0.1);
                                   return timer;
                               },
                               State::Completed},
                      OverCase{"Killed",
                               [](TimerExtensionTest&) {
                                   auto timer = Timer::Endless();
                                   TimerExtension::TryKill(timer);
                                   return timer;
                               },
                               State::Killed},
                      OverCase{"Null", [](TimerExtensionTest&) { return std::shared_ptr<Timer>(); }, State::Killed}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TimerExtensionTest, AwaitKeepsTheStateCallbackAndSurvivesALaterOne) {
    std::vector<State> first, second;
    // Here the callback is set before the await, so the await must not displace it.
    auto kept = Timer::DelayAction(0.1f)->SetOnStateChanged([&](State s, Timer&) { first.push_back(s); });
    auto replaced = Timer::DelayAction(0.1f);
    Outcome keptOut, replacedOut, secondAwaiter;
    world->StartRoutine(AwaitTimer(kept, &keptOut));
    world->StartRoutine(AwaitTimer(replaced, &replacedOut));
    // Two routines wait on the same timer and both must resume.
    world->StartRoutine(AwaitTimer(replaced, &secondAwaiter));
    // Set after the awaits began: if they waited through this callback, replacing it would leave
    // both routines hanging.
    replaced->SetOnStateChanged([&](State s, Timer&) { second.push_back(s); });

    // The span is reached in frame 1; completion and auto-kill follow in frame 2.
    Frames(3);
    EXPECT_EQ(first, (std::vector<State>{State::Completed, State::Killed}));
    EXPECT_EQ(second, (std::vector<State>{State::Completed, State::Killed}));
    EXPECT_EQ(keptOut.state, State::Completed);
    EXPECT_EQ(replacedOut.state, State::Completed);
    EXPECT_EQ(secondAwaiter.state, State::Completed);
}

TEST_F(TimerExtensionTest, TryKillIgnoresNullAndTimersAlreadyKilled) {
    EXPECT_NO_THROW(TimerExtension::TryKill(std::shared_ptr<Timer>()));
    EXPECT_NO_THROW(TimerExtension::TryKill(static_cast<Timer*>(nullptr)));

    int kills = 0;
    // Counts reports of Killed, so a second kill that changed nothing but still reported would
    // show.
    auto timer = Timer::Endless()->SetOnStateChanged([&](State s, Timer&) { kills += s == State::Killed; });
    TimerExtension::TryKill(timer);
    TimerExtension::TryKill(timer);
    EXPECT_EQ(kills, 1);
}

TEST_F(TimerExtensionTest, IsRunningOnlyForALiveRunningTimer) {
    EXPECT_FALSE(TimerExtension::IsRunning(std::shared_ptr<Timer>()));
    // The false leaves the timer unstarted: it exists and is listed, but is Idle until Run.
    auto timer = Timer::Endless(std::nullopt, false);
    EXPECT_FALSE(TimerExtension::IsRunning(timer));
    timer->Run();
    EXPECT_TRUE(TimerExtension::IsRunning(timer));
    TimerExtension::TryKill(timer);
    EXPECT_FALSE(TimerExtension::IsRunning(timer));
}

TEST_F(TimerExtensionTest, TryKillAfterTheSchedulerIsGoneMakesNoNewOne) {
    auto timer = Timer::Endless();
    // From here on, anything that asks for the scheduler's instance would create a new one on the
    // scene.
    world->GetScene().DestroyImmediate(world->GetScene().Find("[TimerManager]"));
    TimerExtension::TryKill(timer);
    EXPECT_EQ(timer->CurrentState(), State::Killed);
    // The kill changed the state without going through the instance, so no scheduler came back.
    EXPECT_EQ(world->GetScene().Find("[TimerManager]"), nullptr);
}

} // namespace
