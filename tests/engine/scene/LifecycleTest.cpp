/*
 * Records the calls components receive and checks their order over whole frames. `Make` creates an
 * active object with a `Recorder`, which writes lines such as "a:Awake" into the shared `journal`
 * and can run a callback from inside a call. Tests drive time with `engine.Step`, clear the
 * journal when the setup lines do not matter, and compare what is left. Awake and OnEnable come at
 * once when an object becomes active, Start and the updates come in a step, and queued destruction
 * is carried out within the step. Handles tell whether an object is still there after its raw
 * pointer may no longer be used.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "support/Recorder.h"

using engine::Engine;
using engine::Handle;
using engine::SceneObject;
using testsupport::Journal;
using testsupport::Recorder;
using Lines = std::vector<std::string>;

namespace {

constexpr double dt = 1.0 / 60.0;

class LifecycleTest : public ::testing::Test {
protected:
    // The echo setting belongs to `Log` and not to this fixture's engine, so `TearDown` turns it
    // back on for later tests.
    void SetUp() override { engine::Log::SetEchoToStderr(false); }
    void TearDown() override { engine::Log::SetEchoToStderr(true); }

    // Awake and OnEnable have already run when this returns, unless the parent is inactive.
    // Callbacks for Start, Update or OnDestroy can still be set on the result, but one for Awake
    // would come too late.
    Recorder* Make(const std::string& tag, SceneObject* parent = nullptr) {
        SceneObject* o = engine.GetScene().CreateObject(tag, parent);
        return o->AddComponent<Recorder>(journal, tag);
    }

    Journal journal; // outlives the scene, whose teardown still records
    Engine engine;
};

// Hears an event for as long as it exists.
struct Listener : engine::Component {
    Listener(engine::Event<int>& event, std::vector<int>& heard) {
        // `Listen` ties the subscription to the component's life. The lambda keeps a reference to
        // `heard`, so the vector must exist for as long as the event can be invoked.
        Listen(event, [&heard](int v) { heard.push_back(v); });
    }
};

TEST_F(LifecycleTest, AComponentStopsListeningWhenDestroyedWhicheverGoesFirst) {
    std::vector<int> heard;
    engine::Event<int> event;
    SceneObject* o = engine.GetScene().CreateObject("listener");
    o->AddComponent<Listener>(event, heard);
    event.Invoke(1);
    engine.GetScene().Destroy(o);
    event.Invoke(2); // marked, not yet gone: still whole, still hears
    engine.Step(dt);
    event.Invoke(3);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    // An empty event shows that the subscription was removed, not merely that the handler stayed
    // quiet.
    EXPECT_TRUE(event.Empty());

    // The event may also go first.
    auto early = std::make_unique<engine::Event<int>>();
    engine.GetScene().CreateObject("outlives")->AddComponent<Listener>(*early, heard);
    // The component still exists and subscribed to an event that is now gone. Neither the next
    // step nor the component's own destruction, when the fixture's engine goes, may touch the dead
    // event.
    early.reset();
    engine.Step(dt);
}

TEST_F(LifecycleTest, StepsRunInOrderAcrossFrames) {
    Recorder* r = Make("a");
    EXPECT_EQ(journal.lines, (Lines{"a:Awake", "a:OnEnable"}));
    // Start runs in the first step, before Update, and is not repeated in the second.
    engine.Step(dt);
    engine.Step(dt);
    EXPECT_EQ(journal.lines,
              (Lines{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate", "a:Update", "a:LateUpdate"}));

    journal.Clear();
    // Both changes call the component at once, before the step begins. Start is missing from the
    // lines below because it already ran.
    r->GetGameObject()->SetActive(false);
    r->GetGameObject()->SetActive(true);
    engine.Step(dt);
    // Awake and Start happen once; enable on every activation.
    EXPECT_EQ(journal.lines, (Lines{"a:OnDisable", "a:OnEnable", "a:Update", "a:LateUpdate"}));

    journal.Clear();
    // The handle is what can be asked after the object is gone; `r` must not be used once the step
    // has destroyed it.
    Handle<Recorder> handle(r);
    engine.GetScene().Destroy(r->GetGameObject());
    EXPECT_TRUE(handle) << "destruction waits for the end of the frame";
    EXPECT_TRUE(journal.lines.empty());
    engine.Step(dt);
    EXPECT_EQ(journal.lines, (Lines{"a:OnDisable", "a:OnDestroy"})) << "a marked object is not updated";
    EXPECT_FALSE(handle);
    EXPECT_TRUE(handle.IsDestroyed());
}

TEST_F(LifecycleTest, InactiveObjectWaitsForFirstActivation) {
    SceneObject* o = engine.GetScene().CreateObject("idle");
    // Deactivating before the component is added is what holds Awake back. On an active object it
    // would run inside `AddComponent`.
    o->SetActive(false);
    o->AddComponent<Recorder>(journal, "idle");
    engine.Step(dt);
    EXPECT_TRUE(journal.lines.empty());

    o->SetActive(true);
    engine.Step(dt);
    EXPECT_EQ(journal.lines, (Lines{"idle:Awake", "idle:OnEnable", "idle:Start", "idle:Update", "idle:LateUpdate"}));

    // Destroying a never-activated object calls nothing.
    journal.Clear();
    SceneObject* never = engine.GetScene().CreateObject("never");
    never->SetActive(false);
    never->AddComponent<Recorder>(journal, "never");
    engine.GetScene().Destroy(never);
    engine.Step(dt);
    // OnDestroy is left out as well: a component that never awoke has nothing to undo.
    EXPECT_TRUE(journal.With("never").empty());
}

TEST_F(LifecycleTest, DisabledComponentAwakesButIsNotEnabled) {
    SceneObject* o = engine.GetScene().CreateObject("o");
    // The object is inactive while the component is added, which leaves time to disable it before
    // Awake.
    o->SetActive(false);
    Recorder* r = o->AddComponent<Recorder>(journal, "r");
    r->SetEnabled(false);
    o->SetActive(true);
    engine.Step(dt);
    // Awake depends on the object's activity alone. OnEnable, Start and the updates also need the
    // component to be enabled.
    EXPECT_EQ(journal.lines, (Lines{"r:Awake"}));
    r->SetEnabled(true);
    engine.Step(dt);
    EXPECT_EQ(journal.lines, (Lines{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, ChildrenFollowParentActivity) {
    Recorder* parent = Make("p");
    Recorder* child = Make("c", parent->GetGameObject());
    SceneObject* grand = child->GetGameObject()->CreateChild("g");
    // Inactive before its recorder is added, so `g` never awakes and no line of it may appear in
    // the journal.
    grand->SetActive(false);
    grand->AddComponent<Recorder>(journal, "g");
    journal.Clear();

    parent->GetGameObject()->SetActive(false);
    EXPECT_FALSE(child->GetGameObject()->ActiveInHierarchy());
    EXPECT_TRUE(child->GetGameObject()->ActiveSelf());
    parent->GetGameObject()->SetActive(true);
    // Parents come before children both when going inactive and when coming back.
    EXPECT_EQ(journal.lines, (Lines{"p:OnDisable", "c:OnDisable", "p:OnEnable", "c:OnEnable"}));
    EXPECT_FALSE(grand->ActiveInHierarchy()) << "an inactive child stays inactive";
}

TEST_F(LifecycleTest, AwakeSeesWholeSubtreeActive) {
    // A tree built outside the scene lets `onAwake` be set before Awake runs, which `Make` would
    // not allow.
    auto root = std::make_unique<SceneObject>("root");
    auto* r = root->AddComponent<Recorder>(journal, "root");
    SceneObject* child = root->CreateChild("child");
    child->AddComponent<Recorder>(journal, "child");
    bool childActiveInAwake = false;
    Recorder* found = nullptr;
    // The root's Awake is the first call made, so it can see the child active only if the whole
    // tree is activated before any component is called. The child's own Awake comes after it.
    r->onAwake = [&] {
        childActiveInAwake = child->ActiveInHierarchy();
        found = child->GetComponentInChildren<Recorder>();
    };
    EXPECT_TRUE(journal.lines.empty()) << "a detached tree runs no lifecycle";
    // Ownership passes to the scene. The raw pointers `r` and `child` stay usable because the
    // objects are moved in, not copied.
    engine.GetScene().Adopt(std::move(root));
    EXPECT_TRUE(childActiveInAwake);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(journal.lines, (Lines{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateStartNextFrame) {
    Recorder* spawner = Make("spawner");
    engine.Step(dt);
    journal.Clear();
    spawner->onUpdate = [&] {
        // The new object awakes inside the spawner's Update, but joins neither the rest of this
        // Update pass nor this frame's LateUpdate. Its Start and first updates come in the next
        // step.
        Make("spawned");
        // Clearing the callback limits the spawning to one frame. It is the last statement, so no
        // capture is used after the callback has been replaced.
        spawner->onUpdate = nullptr;
    };
    engine.Step(dt);
    EXPECT_EQ(journal.lines, (Lines{"spawner:Update", "spawned:Awake", "spawned:OnEnable", "spawner:LateUpdate"}));
    journal.Clear();
    engine.Step(dt);
    EXPECT_EQ(journal.lines,
              (Lines{"spawned:Start", "spawner:Update", "spawned:Update", "spawner:LateUpdate", "spawned:LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsEnabledByStartAreStartedSameFrame) {
    Recorder* first = Make("first");
    // Creation during Start differs from creation during Update: the newcomer is still started in
    // this frame and takes part in its Update.
    first->onStart = [&] { Make("second"); };
    engine.Step(dt);
    EXPECT_EQ(journal.With("second:Start").size(), 1u);
    EXPECT_EQ(journal.With("second:Update").size(), 1u);
}

// Whatever one component does to another mid-pass, iteration holds.
struct MidFrameCase {
    // Also used as the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Run from inside the actor's Update, before the victim's turn in the same pass.
    std::function<void(Engine&, SceneObject* victim)> act;
    Lines victimLines; // victim's lines in the frame of the act
    bool victimAlive;
};

class MidFrameTest : public LifecycleTest, public ::testing::WithParamInterface<MidFrameCase> {};

TEST_P(MidFrameTest, IterationSurvivesChangesToLaterObjects) {
    const MidFrameCase& tc = GetParam();
    // The order of creation matters. The actor updates first, the victim is still to come, and the
    // bystander after it shows whether the pass lost its place.
    Recorder* actor = Make("actor");
    Recorder* victim = Make("victim");
    Recorder* bystander = Make("bystander");
    Handle<Recorder> victimHandle(victim);
    // One step gets Start out of the way, so the frame under test holds updates and the effects of
    // the act.
    engine.Step(dt);
    journal.Clear();
    actor->onUpdate = [&] {
        tc.act(engine, victim->GetGameObject());
        actor->onUpdate = nullptr;
    };
    engine.Step(dt);
    EXPECT_EQ(journal.With("victim"), tc.victimLines);
    // Exactly one Update and one LateUpdate: the bystander is neither skipped nor visited twice
    // when the victim leaves the list.
    EXPECT_EQ(journal.With("bystander"), (Lines{"bystander:Update", "bystander:LateUpdate"}));
    EXPECT_EQ(static_cast<bool>(victimHandle), tc.victimAlive);
    (void)bystander;
}

// The acts that destroy or deactivate the victim expect no "victim:Update", because its turn had
// not come when the actor acted. Queued and immediate destruction give the same lines, as the
// queue is flushed before the step ends. A new parent changes no activity, so that victim runs its
// frame as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidFrameTest,
    ::testing::Values(
        MidFrameCase{"Destroy",
                     [](Engine& e, SceneObject* v) { e.GetScene().Destroy(v); },
                     {"victim:OnDisable", "victim:OnDestroy"},
                     false},
        MidFrameCase{"DestroyImmediate",
                     [](Engine& e, SceneObject* v) { e.GetScene().DestroyImmediate(v); },
                     {"victim:OnDisable", "victim:OnDestroy"},
                     false},
        MidFrameCase{"DestroyComponent",
                     [](Engine& e, SceneObject* v) { e.GetScene().Destroy(v->GetComponent<Recorder>()); },
                     {"victim:OnDisable", "victim:OnDestroy"},
                     false},
        MidFrameCase{"Deactivate", [](Engine&, SceneObject* v) { v->SetActive(false); }, {"victim:OnDisable"}, true},
        MidFrameCase{"DeactivateAndReactivate",
                     [](Engine&, SceneObject* v) {
                         v->SetActive(false);
                         v->SetActive(true);
                     },
                     // Re-enabled updaters rejoin at the end of the list, from the next frame.
                     {"victim:OnDisable", "victim:OnEnable", "victim:LateUpdate"},
                     true},
        MidFrameCase{"Reparent",
                     [](Engine& e, SceneObject* v) { v->SetParent(e.GetScene().CreateObject("holder")); },
                     {"victim:Update", "victim:LateUpdate"},
                     true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LifecycleTest, DestroyCascadesAndRepeatsUntilQuiet) {
    Recorder* parent = Make("parent");
    Recorder* child = Make("child", parent->GetGameObject());
    Recorder* other = Make("other");
    Recorder* third = Make("third");
    Handle<Recorder> childHandle(child), otherHandle(other), thirdHandle(third);
    // Destruction triggered from OnDestroy is flushed in the same frame.
    parent->onDestroy = [&] { engine.GetScene().Destroy(other->GetGameObject()); };
    other->onDestroy = [&] { engine.GetScene().Destroy(third->GetGameObject()); };
    engine.Step(dt);
    journal.Clear();
    engine.GetScene().Destroy(parent->GetGameObject());
    engine.Step(dt);
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(otherHandle);
    EXPECT_FALSE(thirdHandle);
    auto destroys = journal.With("OnDestroy");
    // A child is destroyed before its parent. The others follow in the order in which they were
    // marked.
    EXPECT_EQ(destroys, (Lines{"child:OnDestroy", "parent:OnDestroy", "other:OnDestroy", "third:OnDestroy"}));
    EXPECT_EQ(engine.GetScene().RootObjects().size(), 0u);
}

// Destruction takes the hierarchy as it is when the queue is flushed: a
// child moved out of a doomed parent first lives on (drawn and updated), one
// moved under it goes with it, and one destroyed itself stays destroyed.
TEST_F(LifecycleTest, MovingOutOfOrIntoADoomedParentDecidesAtTheFlush) {
    Recorder* doomed = Make("doomed");
    Recorder* rescued = Make("rescued", doomed->GetGameObject());
    Recorder* alsoDestroyed = Make("alsoDestroyed", doomed->GetGameObject());
    Recorder* joiner = Make("joiner");
    Recorder* keeper = Make("keeper");
    Handle<Recorder> rescuedHandle(rescued), alsoHandle(alsoDestroyed), joinerHandle(joiner);
    engine.Step(dt);

    // This one is marked in its own right, while `rescued` is doomed only through its parent. That
    // difference decides what moving out does for them.
    engine.GetScene().Destroy(alsoDestroyed->GetGameObject());
    engine.GetScene().Destroy(doomed->GetGameObject());
    rescued->GetGameObject()->SetParent(keeper->GetGameObject());
    alsoDestroyed->GetGameObject()->SetParent(keeper->GetGameObject());
    joiner->GetGameObject()->SetParent(doomed->GetGameObject());
    // For a child, being destroyed is read from its current ancestors, so leaving the doomed
    // parent clears it at once, and `joiner` becomes doomed by moving in.
    EXPECT_FALSE(rescued->GetGameObject()->IsDestroying());
    EXPECT_FALSE(rescued->IsDestroying());
    // The mark on the object itself moves along with it to the new parent.
    EXPECT_TRUE(alsoDestroyed->IsDestroying());
    EXPECT_TRUE(joiner->GetGameObject()->IsDestroying());
    journal.Clear();
    engine.Step(dt);

    EXPECT_TRUE(rescuedHandle);
    EXPECT_FALSE(alsoHandle);
    EXPECT_FALSE(joinerHandle);
    // The rescued object gets an ordinary frame, with no OnDisable or OnEnable, since it was
    // active before and after the move.
    EXPECT_EQ(journal.With("rescued"), (Lines{"rescued:Update", "rescued:LateUpdate"}));
}

TEST_F(LifecycleTest, ExceptionInOneComponentDoesNotStopTheFrame) {
    std::vector<engine::LogMessage> logged;
    auto id = engine::Log::AddListener([&](const engine::LogMessage& m) { logged.push_back(m); });
    // `bad` is created first, so its exception is thrown before `good` has had its turn.
    Recorder* bad = Make("bad");
    Make("good");
    bad->onUpdate = [] { throw std::runtime_error("broken update"); };
    engine.Step(dt);
    // Removed before the `ASSERT_EQ` below, which can leave the test early while the listener
    // still refers to `logged`.
    engine::Log::RemoveListener(id);
    EXPECT_EQ(journal.With("good:Update").size(), 1u);
    ASSERT_EQ(logged.size(), 1u);
    // The exception is caught and logged with its own message, so the text given to
    // `runtime_error` can be found in the entry.
    EXPECT_EQ(logged[0].kind, engine::LogKind::Exception);
    EXPECT_NE(logged[0].text.find("broken update"), std::string::npos);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveUnload) {
    Recorder* keep = Make("keep");
    Recorder* keepChild = Make("keepChild", keep->GetGameObject());
    Recorder* drop = Make("drop");
    engine.GetScene().DontDestroyOnLoad(keepChild->GetGameObject()); // moves its top-level object
    // Taken before the unload, because afterwards a handle is the way to ask about `drop` without
    // touching a dead pointer.
    Handle<Recorder> k(keep), kc(keepChild), d(drop);
    engine.GetScene().UnloadScene();
    engine.Step(dt);
    EXPECT_TRUE(k);
    // The child was the one named in the call and its root was kept with it; otherwise the child
    // would have lost its parent.
    EXPECT_TRUE(kc);
    EXPECT_FALSE(d);
    // A kept object is still part of the scene and can be found by name, as well as being alive.
    EXPECT_EQ(engine.GetScene().Find("keep"), keep->GetGameObject());
}

TEST_F(LifecycleTest, SceneTeardownDisablesAndDestroysEverything) {
    {
        // A second engine in its own block, so that its destructor runs before the check. The
        // journal belongs to the fixture and is still there to receive the last lines.
        Engine local;
        auto* o = local.GetScene().CreateObject("x");
        o->AddComponent<Recorder>(journal, "x");
        local.Step(dt);
    }
    EXPECT_EQ(journal.lines.back(), "x:OnDestroy");
}

} // namespace
