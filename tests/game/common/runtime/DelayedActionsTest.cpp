/*
 * Tests work that happens later: callbacks posted to the main thread, objects that hide or destroy
 * themselves after a time, and routines that wait on a component's schedule. Time moves only when
 * a test steps the world, 0.1 s a frame, so the frame on which something must happen follows from
 * adding up. Recorded log entries are counted to check the warning about inactive runners, and a
 * guard inside the waiting routines shows when their frames are freed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/AutoDestory.h"
#include "game/common/runtime/AwaitPatchExtension.h"
#include "game/common/runtime/CommonComponents.h"
#include "game/common/runtime/DelayAction.h"
#include "game/common/runtime/MainThreadSynchronizer.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using KestinCommon::AwaitPatchExtension;
using KestinCommon::DelayAction;
using KestinCommon::MainThreadSynchronizer;

namespace {

// Follows the object's name in the warning. It says that the object is not active, so the
// coroutine would fail to start, and that the global runner is used instead. Warnings searches for
// this exact text, so it has to match what is logged.
constexpr const char* kInactiveWarning = " 没有激活，会导致协程启动失败。使用全局runner替换之，请速处理!";

// Placed as a local in a coroutine. Its destructor runs when the routine ends and also when a
// suspended frame is destroyed, so the flag reports both.
struct SetOnDestroy {
    bool* flag;
    ~SetOnDestroy() { *flag = true; }
};

class DelayedActionsTest : public ::testing::Test {
protected:
    engine::Scene& Scene() { return world.engine->GetScene(); }
    void Frames(int n, double dt = 0.1) { world.Frames(n, dt); }
    // Matches part of a message, so a test can put the object's name in front of the text to
    // narrow the count.
    int Warnings(const std::string& text) const {
        int n = 0;
        for (const auto& m : world.logged)
            n += m.kind == engine::LogKind::Warning && m.text.find(text) != std::string::npos;
        return n;
    }

    testsupport::TestWorld world;
};

// ---- Dispatch

TEST_F(DelayedActionsTest, DispatchOnTheMainThreadRunsBeforeItReturns) {
    EXPECT_EQ(MainThreadSynchronizer::MainThreadId(), std::this_thread::get_id());
    bool ran = false;
    EXPECT_TRUE(MainThreadSynchronizer::Dispatch([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(DelayedActionsTest, DispatchFromAWorkerRunsLaterOnTheMainThread) {
    // Atomic because the worker writes it. The two variables below are written by the callback,
    // which runs on this thread inside Frames.
    std::atomic<bool> accepted{false};
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] {
        accepted = MainThreadSynchronizer::Dispatch([&] {
            ran = true;
            ranOn = std::this_thread::get_id();
        });
    });
    // Joined before a frame runs, so the callback has been posted but cannot have run when the
    // next checks are made.
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(ran) << "not on the worker, not yet";
    Frames(1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DelayedActionsTest, DispatchAfterShutdownIsDropped) {
    // Posted before the engine goes, never run: dropped with its queue.
    auto counter = std::make_shared<int>(0);
    // The thread's closure and the posted callback each hold a reference to counter. Once both are
    // destroyed the use count is back to 1, the test's own.
    std::thread([counter] { MainThreadSynchronizer::Dispatch([counter] { ++*counter; }); }).join();
    world.engine.reset();
    EXPECT_EQ(*counter, 0);
    EXPECT_EQ(counter.use_count(), 1) << "the pending work was freed";

    // A default id stands for no thread, so after shutdown no thread counts as the main one, and
    // Dispatch refuses here as well as on a worker.
    EXPECT_EQ(MainThreadSynchronizer::MainThreadId(), std::thread::id());
    bool ran = false;
    EXPECT_FALSE(MainThreadSynchronizer::Dispatch([&] { ran = true; }));
    // Starts as true, so the false expected below has to come from Dispatch.
    std::atomic<bool> fromWorker{true};
    std::thread([&] { fromWorker = MainThreadSynchronizer::Dispatch([&] { ran = true; }); }).join();
    EXPECT_FALSE(fromWorker);
    EXPECT_FALSE(ran);
}

// ---- DelayAction

TEST_F(DelayedActionsTest, DelayActionActsOnTheFirstFrameBeyondItsTime) {
    struct Case {
        const char* what;
        DelayAction::DelayActionEnum action;
    };
    const Case cases[] = {{"hide", DelayAction::DelayActionEnum::Hide},
                          {"destroy", DelayAction::DelayActionEnum::Destroy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* object = Scene().CreateObject(c.what);
        auto* delay = object->AddComponent<DelayAction>();
        // Lies between two frames, 0.2 s and 0.3 s, so rounding in the sum cannot change which
        // frame acts.
        delay->Time = 0.25f;
        delay->ActionEnum = c.action;
        Frames(2); // 0.2 s counted
        EXPECT_TRUE(object->ActiveSelf());
        EXPECT_FALSE(object->IsDestroying());
        // The raw pointer would dangle once the object is destroyed; the handle turns false
        // instead.
        engine::Handle<SceneObject> handle(object);
        Frames(1); // 0.3 s
        if (c.action == DelayAction::DelayActionEnum::Hide) {
            EXPECT_FALSE(object->ActiveSelf());
            EXPECT_FALSE(object->IsDestroying());
        } else {
            EXPECT_FALSE(handle) << "destroyed at the end of that frame";
        }
    }
}

TEST_F(DelayedActionsTest, DelayActionCountsAgainWhenReenabled) {
    SceneObject* object = Scene().CreateObject("banner");
    auto* delay = object->AddComponent<DelayAction>();
    // No action is set, so this also shows that Hide is the default. The count passes 0.15 on the
    // second frame, at 0.2.
    delay->Time = 0.15f;
    Frames(2);
    ASSERT_FALSE(object->ActiveSelf());
    object->SetActive(true);
    // Enabling clears the count at once, before a frame has run.
    EXPECT_EQ(delay->CurrentTime, 0);
    Frames(1);
    EXPECT_TRUE(object->ActiveSelf()) << "counting from 0 again";
    Frames(1);
    EXPECT_FALSE(object->ActiveSelf());

    // Reset restarts the count of an object still shown.
    object->SetActive(true);
    // Brings the count to 0.1. Without the Reset, the next frame would make it 0.2, beyond 0.15,
    // and hide the object.
    Frames(1);
    delay->Reset();
    EXPECT_EQ(delay->CurrentTime, 0);
    EXPECT_TRUE(object->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(object->ActiveSelf());
}

TEST_F(DelayedActionsTest, DelayActionAndAutoDestoryTakeTheirValuesFromTemplates) {
    // Comes first because the template names its components by type, and the instantiation below
    // looks them up in this registry.
    KestinCommon::RegisterCommonComponents(engine::ComponentRegistry::Global());
    auto tpl = engine::TemplateAsset::FromJson(
        {{"name", "Toast"},
         {"components", {{{"type", "DelayAction"}, {"Time", 0.25}, {"ActionEnum", "Destroy"}}}},
         {"children", {{{"name", "Spark"}, {"components", {{{"type", "AutoDestory"}, {"sec", 0.05}}}}}}}},
        "Toast");
    SceneObject* toast =
        engine::TryInstantiate(*tpl, Scene(), nullptr, engine::ComponentRegistry::Global(), world.engine->Assets());
    ASSERT_TRUE(toast);
    auto* delay = toast->GetComponent<DelayAction>();
    ASSERT_TRUE(delay);
    EXPECT_FLOAT_EQ(delay->Time, 0.25f);
    EXPECT_EQ(delay->ActionEnum, DelayAction::DelayActionEnum::Destroy);
    engine::Handle<SceneObject> spark(toast->Find("Spark"));
    engine::Handle<SceneObject> whole(toast);
    ASSERT_TRUE(spark);
    EXPECT_FLOAT_EQ(spark->GetComponent<AutoDestory>()->sec, 0.05f);
    // The spark outlives this frame, although 0.1 s is more than its 0.05, and is gone after the
    // second. The toast follows on the third, at 0.3 s against 0.25.
    Frames(1);
    EXPECT_TRUE(spark);
    Frames(1);
    EXPECT_FALSE(spark) << "AutoDestory ended its object";
    EXPECT_TRUE(whole);
    Frames(1);
    EXPECT_FALSE(whole);
}

// ---- Waits on a runner's schedule

engine::Task<void> WaitUpdate(engine::Component* runner, std::vector<std::string>& log, bool* freed) {
    // Declared ahead of the wait, so it is already in the frame if the routine is dropped there.
    SetOnDestroy guard{freed};
    log.push_back("before");
    co_await AwaitPatchExtension::WaitForUpdate(runner);
    log.push_back("after");
}

engine::Task<void> WaitSeconds(engine::Component* runner, float seconds, std::vector<std::string>& log, bool* freed) {
    SetOnDestroy guard{freed};
    co_await AwaitPatchExtension::WaitForSecond(runner, seconds);
    log.push_back("after");
}

// Adds nothing of its own: the waits need a component whose object can be inactive or destroyed.
class Runner : public engine::Component {};

TEST_F(DelayedActionsTest, AWaitOnAnActiveRunnerResumesOnItsSchedule) {
    auto* runner = Scene().CreateObject("runner")->AddComponent<Runner>();
    std::vector<std::string> log;
    bool freed = false;
    world.engine->StartRoutine(WaitUpdate(runner, log, &freed));
    EXPECT_EQ(log, (std::vector<std::string>{"before"}));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(freed);

    log.clear();
    freed = false;
    // 0.25 s is not reached after two frames, at 0.2 s, but is after the third, at 0.3 s.
    world.engine->StartRoutine(WaitSeconds(runner, 0.25f, log, &freed));
    Frames(2);
    EXPECT_TRUE(log.empty());
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    EXPECT_EQ(Warnings(kInactiveWarning), 0);
}

TEST_F(DelayedActionsTest, AWaitOnAnInactiveRunnerWarnsOnceAndResumesOnTheGlobalSchedule) {
    SceneObject* object = Scene().CreateObject("sleeper");
    auto* runner = object->AddComponent<Runner>();
    object->SetActive(false);
    std::vector<std::string> log;
    bool freed = false;
    world.engine->StartRoutine(WaitUpdate(runner, log, &freed));
    // Logged when the wait begins, before a frame has run. The count after the frame shows that
    // resuming does not log it again.
    EXPECT_EQ(Warnings("sleeper" + std::string(kInactiveWarning)), 1);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(Warnings(kInactiveWarning), 1);
}

TEST_F(DelayedActionsTest, AWaitWhoseRunnerIsDestroyedDropsTheRoutine) {
    struct Case {
        const char* what;
        bool destroyFirst;
    };
    const Case cases[] = {{"destroyed during the wait", false}, {"already destroyed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* object = Scene().CreateObject("runner");
        auto* runner = object->AddComponent<Runner>();
        // Destroy marks the object, which goes at the end of a frame, so the runner pointer can
        // still be handed to the wait.
        if (c.destroyFirst) Scene().Destroy(object);
        std::vector<std::string> log;
        bool freed = false;
        world.engine->StartRoutine(WaitSeconds(runner, 0.2f, log, &freed));
        if (!c.destroyFirst) {
            // Uses up 0.1 s of the 0.2 s wait, so the destruction falls in the middle of it.
            Frames(1);
            Scene().Destroy(object);
        }
        // 0.5 s is well past the wait, so an empty log means that the routine was dropped and is
        // not merely late.
        Frames(5);
        EXPECT_TRUE(log.empty()) << "never resumed";
        EXPECT_TRUE(freed) << "its frame was freed";
    }
}

} // namespace
