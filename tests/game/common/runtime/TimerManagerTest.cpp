/*
 * Exercises the scheduler that ticks timers, mainly its list: who joins, who leaves and when, and
 * what happens if it is destroyed or the application loses focus. The first timer creates it on a
 * "[TimerManager]" scene object; each Step then runs one pass in creation order, and a clean-up
 * later in the frame drops killed timers. List and Registered go through TimerManager::Instance,
 * which makes a scheduler when there is none, so tests about its absence look for the scene object
 * instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/Timer.h"
#include "game/common/runtime/TimerExtension.h"
#include "game/common/runtime/TimerManager.h"
#include "support/Recorder.h"

using KestinCommon::Timer;
using KestinCommon::TimerExtension;
using KestinCommon::TimerManager;
using State = Timer::State;

namespace {

// 2026-03-02 09:00:00 UTC.
constexpr std::int64_t kStartUtc = engine::Clock::UnixEpochTicks + 1'772'442'000LL * engine::Clock::TicksPerSecond;

class TimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        // Exceptions thrown by timer callbacks do not reach the test; the log is where they can be
        // counted.
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.kind == engine::LogKind::Exception) exceptions.push_back(m.text);
        });
        engine::Clock::Freeze(kStartUtc);
        world = std::make_unique<engine::Engine>();
    }
    // The engine goes first, while the listener and the members it writes to are still there.
    void TearDown() override {
        world.reset();
        engine::Clock::Reset();
        engine::Log::RemoveListener(listener);
        engine::Log::SetEchoToStderr(true);
    }

    void Frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) world->Step(dt);
    }
    engine::Scene& Scene() { return world->GetScene(); }
    // The reference belongs to the current scheduler, so take it anew after that one is destroyed
    // or the engine replaced.
    static const std::vector<std::shared_ptr<Timer>>& List() { return TimerManager::Instance().GetCurrentList(); }
    // Compares pointers: it asks for this very timer, not for one that looks alike.
    static bool Registered(const std::shared_ptr<Timer>& timer) {
        for (const auto& t : List())
            if (t == timer) return true;
        return false;
    }
    // A timer that counts its ticks.
    static std::shared_ptr<Timer> Counter(int& ticks) {
        // The counter is held by reference and has to outlive the frames in which the timer may
        // tick.
        return Timer::UpdateInEveryFrame([&ticks](Timer&) { ++ticks; });
    }

    testsupport::Journal journal; // outlives the scene, whose teardown still records
    std::unique_ptr<engine::Engine> world;
    std::vector<std::string> exceptions;
    engine::Log::ListenerId listener = 0;
};

TEST_F(TimerManagerTest, MadeOnFirstUseOnAnObjectThatSurvivesSceneChanges) {
    EXPECT_EQ(Scene().Find("[TimerManager]"), nullptr);
    auto timer = Timer::Endless();
    engine::SceneObject* object = Scene().Find("[TimerManager]");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetComponent<TimerManager>(), &TimerManager::Instance());

    Frames(1);
    // The object must be the same one afterwards, not a new one under the old name. One frame
    // before and two after add up to 0.3, so no tick was lost.
    Scene().UnloadScene();
    Frames(2);
    EXPECT_EQ(Scene().Find("[TimerManager]"), object);
    EXPECT_NEAR(timer->TimeElapsed(), 0.3f, 1e-6f);
}

TEST_F(TimerManagerTest, EveryEngineGetsAFreshScheduler) {
    // Held beyond the life of its engine, to show that it does not turn up in the next scheduler's
    // list.
    auto old = Timer::Endless();
    world.reset();
    world = std::make_unique<engine::Engine>();
    // List itself makes the new scheduler here, which is why the lookup on the next line finds an
    // object.
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(Scene().Find("[TimerManager]")->GetComponent<TimerManager>(), &TimerManager::Instance());
}

TEST_F(TimerManagerTest, DestroyedSchedulerIsReplacedAndItsTimersStop) {
    auto orphan = Timer::Endless();
    Frames(1);
    Scene().Destroy(Scene().Find("[TimerManager]"));
    // Made while the old one is only marked: it must not join the dying one.
    auto fresh = Timer::Endless();
    // The orphan stays at the 0.1 of the first frame, while the fresh timer gets both of these
    // frames.
    Frames(2);

    EXPECT_NEAR(orphan->TimeElapsed(), 0.1f, 1e-6f);
    EXPECT_NEAR(fresh->TimeElapsed(), 0.2f, 1e-6f);
    EXPECT_EQ(List(), std::vector<std::shared_ptr<Timer>>{fresh});

    // A timer whose scheduler is gone can still be killed, and that must not touch the list of the
    // new one.
    TimerExtension::TryKill(orphan);
    EXPECT_EQ(orphan->CurrentState(), State::Killed);
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(TimerManagerTest, KillsFromInsideCallbacksTakeEffectAtOnceAndLeaveAtTheEndOfTheFrame) {
    int aTicks = 0, bTicks = 0, cTicks = 0;
    // The callbacks capture these by reference, so they see pointers assigned after they were
    // written; the first call comes only with the first frame.
    std::shared_ptr<Timer> a, b, c;
    a = Timer::UpdateInEveryFrame([&](Timer&) {
        ++aTicks;
        TimerExtension::TryKill(c); // later in the list: must not tick this frame
    });
    b = Timer::UpdateInEveryFrame([&](Timer& self) {
        ++bTicks;
        TimerExtension::TryKill(a); // already ticked this frame
        TimerExtension::TryKill(&self);
    });
    c = Counter(cTicks);

    // The pass goes a, b, c: a kills c, b kills a and itself, and c is passed over because it is
    // already dead. All three leave in the same frame.
    Frames(1);
    EXPECT_EQ(aTicks, 1);
    EXPECT_EQ(bTicks, 1);
    EXPECT_EQ(cTicks, 0);
    EXPECT_TRUE(List().empty());
    for (const auto& t : {a, b, c}) EXPECT_EQ(t->CurrentState(), State::Killed);
}

TEST_F(TimerManagerTest, TimersMadeDuringThePassStartNextFrame) {
    int childTicks = 0;
    int nextFrame = 0;
    int siblingTicks = 0;
    std::vector<std::shared_ptr<Timer>> made;
    auto parent = Timer::UpdateInEveryFrame([&](Timer& self) {
        // Enough to move the list's storage under the pass.
        for (int i = 0; i < 100; ++i) made.push_back(Counter(childTicks));
        // Even a delay for the next frame must wait: it is made during frame 1, so it runs in
        // frame 2.
        made.push_back(Timer::DelayActionNextFrame([&] { ++nextFrame; }));
        TimerExtension::TryKill(&self);
    });
    auto sibling = Counter(siblingTicks);

    Frames(1);
    EXPECT_EQ(siblingTicks, 1) << "timers after the one that added more still tick";
    EXPECT_EQ(childTicks, 0);
    EXPECT_EQ(nextFrame, 0);
    // The sibling, 100 counters and the delay make 102; the parent killed itself and has left.
    ASSERT_EQ(List().size(), 102u);
    // Removal keeps the order: the sibling moves up to the front and the new timers follow in the
    // order they were made.
    EXPECT_EQ(List().front(), sibling);
    EXPECT_EQ(List()[1], made.front());

    Frames(1);
    EXPECT_EQ(siblingTicks, 2);
    EXPECT_EQ(childTicks, 100);
    EXPECT_EQ(nextFrame, 1);
}

TEST_F(TimerManagerTest, KilledTimerLeavesEvenIfRunAgainAndIsNeverTickedAfter) {
    auto timer = Timer::Endless();
    Frames(1);
    TimerExtension::TryKill(timer);
    // Run sets the state back to Running before the clean-up. The timer must leave all the same,
    // so removal depends on the kill and not on the state found later.
    timer->Run();
    Frames(1);
    EXPECT_FALSE(Registered(timer));
    // Read after that frame, so the check concerns only time added once the timer has left.
    float left = timer->TimeElapsed();
    Frames(3);
    EXPECT_EQ(timer->TimeElapsed(), left);
    EXPECT_EQ(timer->CurrentState(), State::Running) << "a caller's reference still works";
}

TEST_F(TimerManagerTest, KilledLateInTheFrameLeavesAtTheEndOfTheNextPass) {
    // Made first, so that the scheduler exists before the recorder below.
    auto timer = Timer::Endless();
    // Made after the scheduler, so it runs its late update after the clean-up.
    auto* late = Scene().CreateObject("late")->AddComponent<testsupport::Recorder>(journal, "late");
    late->onLateUpdate = [&] {
        if (engine::Time::FrameCount() == 2) TimerExtension::TryKill(timer);
    };
    Frames(2);
    EXPECT_EQ(timer->CurrentState(), State::Killed);
    // The clean-up of frame 2 had already run when the kill came, so the dead timer stays listed
    // for one more frame.
    EXPECT_TRUE(Registered(timer));
    Frames(1);
    EXPECT_FALSE(Registered(timer));
}

TEST_F(TimerManagerTest, LayerKillMatchesTheLayerExactlyAndNullMatchesNone) {
    auto uiRunning = Timer::Endless("ui");
    auto uiIdle = Timer::Endless("ui", false);
    auto uiUpper = Timer::Endless("UI");
    auto none = Timer::Endless();
    auto noneIdle = Timer::Endless(std::nullopt, false);
    auto empty = Timer::Endless("");

    // Idle timers are killed too; "UI" is spared because the match is case-sensitive.
    Timer::KillTimerByLayer("ui");
    EXPECT_EQ(uiRunning->CurrentState(), State::Killed);
    EXPECT_EQ(uiIdle->CurrentState(), State::Killed);
    for (const auto& t : {uiUpper, none, empty}) EXPECT_EQ(t->CurrentState(), State::Running);

    // No layer matches only timers without a layer. It is not a wildcard, and it differs from the
    // empty string.
    Timer::KillTimerByLayer(std::nullopt);
    EXPECT_EQ(none->CurrentState(), State::Killed);
    EXPECT_EQ(noneIdle->CurrentState(), State::Killed);
    EXPECT_EQ(empty->CurrentState(), State::Running) << "an empty layer is a layer";

    Frames(1);
    EXPECT_EQ(List(), (std::vector<std::shared_ptr<Timer>>{uiUpper, empty}));
}

struct HostCase {
    const char* name;
    bool immediate;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class TimerHostTest : public TimerManagerTest, public ::testing::WithParamInterface<HostCase> {
protected:
    // Both ways must look the same to a timer. With the deferred one the host still exists in
    // memory while the next pass runs, so the timer has to treat a marked host as gone.
    void DestroyHost(engine::SceneObject* host) {
        if (GetParam().immediate) Scene().DestroyImmediate(host);
        else Scene().Destroy(host); // freed only at the end of the next frame
    }
};

TEST_P(TimerHostTest, HostGoneKillsTheTimerOnItsNextRunningTick) {
    engine::SceneObject* host = Scene().CreateObject("host");
    int ticks = 0;
    auto running = Counter(ticks)->BindHost(host);
    auto paused = Timer::Endless()->BindHost(host);
    Frames(1);
    // Paused after one tick, so it has 0.1 on it and would be killed together with the other if
    // paused timers were checked.
    paused->Pause();
    ASSERT_EQ(ticks, 1);

    DestroyHost(host);
    Frames(1);
    EXPECT_EQ(ticks, 1) << "no callback once the host is gone";
    EXPECT_EQ(running->CurrentState(), State::Killed);
    EXPECT_FALSE(Registered(running));

    // Two more frames, so the deferred host is freed as well before the paused timer runs again.
    Frames(2);
    EXPECT_EQ(paused->CurrentState(), State::Idle) << "a paused timer does not look at its host";
    // Run does not look at the host either. The next tick does, and it kills before adding time,
    // which is why the elapsed time stays the same.
    paused->Run();
    float before = paused->TimeElapsed();
    Frames(1);
    EXPECT_EQ(paused->CurrentState(), State::Killed);
    EXPECT_EQ(paused->TimeElapsed(), before);
}

INSTANTIATE_TEST_SUITE_P(Destroy, TimerHostTest,
                         ::testing::Values(HostCase{"Deferred", false}, HostCase{"Immediate", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TimerManagerTest, FocusRegainCreditsTheTimeAwayToRunningSleepCounters) {
    auto stopwatch = Timer::Endless();
    auto paused = Timer::Endless(std::nullopt, false);
    // A tween does not count time away, so it keeps the 0.1 of its single frame.
    auto tween = Timer::Tween(100);
    int completions = 0;
    // The span is reached in frame 1, but completing takes one more tick. Regaining focus supplies
    // that tick.
    auto due =
        Timer::Create()->SetTimeSpan(0.1f)->SetIsCountSleepTime(true)->SetOnComplete([&](Timer&) { ++completions; });
    due->Run();
    Frames(1);

    // No frame runs between loss and regain, so what changes below comes from the focus handling
    // alone: 0.1 plus 30 for the stopwatch.
    world->SetFocus(false);
    engine::Clock::Advance(30);
    world->SetFocus(true);

    EXPECT_NEAR(stopwatch->TimeElapsed(), 30.1f, 1e-4f);
    EXPECT_EQ(paused->TimeElapsed(), 0.0f);
    EXPECT_NEAR(tween->TimeElapsed(), 0.1f, 1e-6f);
    EXPECT_EQ(completions, 1) << "a due timer completes instead of taking the time";
    EXPECT_NEAR(due->TimeElapsed(), 0.1f, 1e-6f);
}

TEST_F(TimerManagerTest, NoCreditWithoutARecordedLossOrWhenTheClockWentBack) {
    world->SetFocus(false); // before any scheduler exists
    auto stopwatch = Timer::Endless();
    engine::Clock::Advance(30);
    // The loss came before the scheduler was there to note it, so there is no starting point to
    // measure from and nothing is credited.
    world->SetFocus(true);
    EXPECT_EQ(stopwatch->TimeElapsed(), 0.0f);

    Frames(1);
    world->SetFocus(false);
    // The time away comes out as -600 seconds. It is ignored, not subtracted, and the stopwatch
    // keeps its 0.1.
    engine::Clock::Advance(-600);
    world->SetFocus(true);
    EXPECT_NEAR(stopwatch->TimeElapsed(), 0.1f, 1e-6f);
}

TEST_F(TimerManagerTest, ThrowingCallbacksAreLoggedAndDoNotStopTheOthers) {
    int ticks = 0;
    // The returned pointer is dropped; the scheduler's list keeps the timer alive.
    Timer::UpdateInEveryFrame([](Timer&) { throw std::runtime_error("broken timer"); })->SetIsCountSleepTime(true);
    auto counter = Counter(ticks)->SetIsCountSleepTime(true);
    // Last in the list, so it completes and leaves only if the pass goes on after the exception.
    auto doomed = Timer::DelayActionNextFrame();

    Frames(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(Registered(doomed));
    // One for each frame: a timer that throws is not removed and throws again on its next tick.
    EXPECT_EQ(exceptions.size(), 3u);

    world->SetFocus(false);
    EXPECT_NO_THROW(world->SetFocus(true));
    // Regaining focus ticks the timers that count time away once more, hence a fourth tick and a
    // fourth exception without a frame.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(exceptions.size(), 4u);
}

TEST_F(TimerManagerTest, StopsListeningToFocusWhenDestroyed) {
    std::size_t before = world->focusChanged.Count();
    Timer::Endless();
    // Making the scheduler adds exactly one subscription, and destroying it must take the same one
    // away.
    EXPECT_EQ(world->focusChanged.Count(), before + 1);
    Scene().DestroyImmediate(Scene().Find("[TimerManager]"));
    EXPECT_EQ(world->focusChanged.Count(), before);
    // With the scheduler gone, a leftover subscription would call into a destroyed component here.
    world->SetFocus(false);
    world->SetFocus(true);
}

TEST_F(TimerManagerTest, CallbackDestroyingTheSchedulerEndsThePassSafely) {
    int later = 0;
    // Destroys the scheduler in the middle of its own pass. The counter made next is later in the
    // list, so its zero shows that the pass stopped there.
    Timer::UpdateInEveryFrame([this](Timer&) { Scene().DestroyImmediate(Scene().Find("[TimerManager]")); });
    Counter(later);
    Frames(1);
    EXPECT_EQ(later, 0);
    // Ending the pass did not ask for the instance, which would have made a new scheduler.
    EXPECT_EQ(Scene().Find("[TimerManager]"), nullptr);
}

} // namespace
