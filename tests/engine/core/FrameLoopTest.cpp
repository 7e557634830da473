/*
 * Checks how one call of Engine::Step plays out: the order of its phases, how it scales time, when
 * it drains the work queue, and when destroyed objects and their routines go away. The tests hook
 * callbacks or Recorder components into an Engine, step it by hand with a chosen delta and compare
 * what was recorded. Journals are declared before the engine, because objects still write to them
 * while the engine is torn down.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/async/Awaiters.h"
#include "engine/runtime/Engine.h"
#include "support/Recorder.h"

using engine::Engine;
using engine::FramePhase;
using testsupport::Journal;
using testsupport::Recorder;

namespace {

// Suspends until the next frame, then records one line. The journal is held by reference across
// the suspension, so it has to outlive the routine.
engine::Task<void> RecordAfterAFrame(Journal& journal) {
    co_await engine::NextFrame();
    journal.Add("routine");
}

TEST(FrameLoop, StepsRunInTheDocumentedOrder) {
    Journal journal; // outlives the scene, whose teardown still records
    Engine engine;
    engine::Connection phases[] = {
        engine.AddPhaseHandler(FramePhase::Input, [&] { journal.Add("input"); }),
        engine.AddPhaseHandler(FramePhase::Tweens, [&] { journal.Add("tweens"); }),
        engine.AddPhaseHandler(FramePhase::Layout, [&] { journal.Add("layout"); }),
        engine.AddPhaseHandler(FramePhase::Draw, [&] { journal.Add("draw"); }),
    };

    auto* doomed = engine.GetScene().CreateObject("doomed")->AddComponent<Recorder>(journal, "doomed");
    auto* r = engine.GetScene().CreateObject("r")->AddComponent<Recorder>(journal, "r");
    engine.StartRoutine(RecordAfterAFrame(journal), r);
    engine.Queue().Post([&] { journal.Add("queue"); });
    // Destroy only marks the object here: its OnDisable and OnDestroy are expected after draw, at
    // the end of the frame.
    doomed->onLateUpdate = [&] { engine.GetScene().Destroy(doomed->GetGameObject()); };
    // Drops what was recorded during setup, so that the expected list holds only lines from the
    // single Step.
    journal.Clear();

    engine.Step(1.0 / 60);
    std::vector<std::string> expected{"input",    "queue",   "doomed:Start",     "r:Start",           "doomed:Update",
                                      "r:Update", "routine", "tweens",           "doomed:LateUpdate", "r:LateUpdate",
                                      "layout",   "draw",    "doomed:OnDisable", "doomed:OnDestroy"};
    EXPECT_EQ(journal.lines, expected);
}

TEST(FrameLoop, TimeScaleAppliesOnceAtTheTop) {
    Engine engine;
    engine.Step(0.1);
    EXPECT_EQ(engine::Time::FrameCount(), 1u);
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.1f);
    // Takes effect from the next Step: 0.1 * 0.5 gives the 0.05 delta, so game time is 0.1 + 0.05
    // = 0.15 while unscaled time is 0.2.
    engine::Time::SetTimeScale(0.5);
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.1f) << "the running frame keeps its delta";
    engine.Step(0.1);
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(engine::Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(engine::Time::GameTime(), 0.15, 1e-12);
    EXPECT_NEAR(engine::Time::UnscaledTime(), 0.2, 1e-12);
    engine::Time::SetTimeScale(0);
    engine.Step(0.1);
    EXPECT_EQ(engine::Time::DeltaTime(), 0.0f);
    EXPECT_EQ(engine::Time::FrameCount(), 3u);
}

TEST(FrameLoop, QueueTakesWorkFromAnyThreadAndDefersReposts) {
    Engine engine;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) engine.Queue().Post([&] { ++ran; });
        });
    // All 8 * 100 posts are in the queue before Step drains it, so one frame must run 800.
    for (auto& t : threads) t.join();
    int reposted = 0;
    engine.Queue().Post([&] { engine.Queue().Post([&] { ++reposted; }); });
    engine.Step(0.01);
    EXPECT_EQ(ran.load(), 800);
    EXPECT_EQ(reposted, 0) << "work posted during a drain waits for the next frame";
    engine.Step(0.01);
    EXPECT_EQ(reposted, 1);
}

TEST(FrameLoop, FocusEventsFireOnChange) {
    Engine engine;
    std::vector<bool> seen;
    engine.focusChanged.Connect([&](bool f) { seen.push_back(f); }).Detach();
    // A fresh engine counts as focused, so this first call is a change; the repeat below is not.
    engine.SetFocus(false);
    engine.SetFocus(false);
    engine.SetFocus(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(FrameLoop, RoutineBoundToDestroyedOwnerIsDropped) {
    Journal journal;
    Engine engine;
    auto* owner = engine.GetScene().CreateObject("owner")->AddComponent<Recorder>(journal, "owner");
    auto handle = owner->StartRoutine(RecordAfterAFrame(journal));
    EXPECT_TRUE(handle.IsRunning());
    // Marked before the first Step, in which the routine would otherwise resume.
    engine.GetScene().Destroy(owner->GetGameObject());
    engine.Step(1.0 / 60); // freed at the end of this frame, after the routine step
    engine.Step(1.0 / 60);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(engine.Routines().Count(), 0u);
    // A routine whose owner is marked is not resumed, even before the owner is freed.
    EXPECT_TRUE(journal.With("routine").empty());
}

} // namespace
