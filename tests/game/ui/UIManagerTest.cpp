/*
 * Drives the window manager through opening, reopening, finishing, going back and failed loads in
 * a headless engine, then checks windows on their own. Test windows append the hooks they receive
 * to one global list, which a test clears right before the action it studies and then compares in
 * order. Opening is a coroutine, so the fixture's helpers start it and run frames until a result
 * arrives. The manager keeps its windows from bottom to top and outlives a single test, so the
 * fixture initialises it afresh and puts a UI root in the scene before a window opens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/async/Task.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/UILayer.h"
#include "game/ui/UILayerRoot.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowBase.h"
#include "support/TestWorld.h"

namespace wintest {

// Every hook a window gets, as "WinName.Hook", in call order.
std::vector<std::string> calls;

// Records hooks without changing what a window does: FinishWindow passes on to the base, which
// does the real work, and the other overrides just take a note. Leaving out that base call would
// keep finished windows in the manager.
class RecordingWindow : public WindowBase {
public:
    void DoReactive() override { Note("DoReactive"); }
    void DoDisactive() override { Note("DoDisactive"); }
    void FinishWindow() override {
        // Noted before the base call, so this entry comes ahead of the hooks that the window
        // beneath receives during the finish.
        Note("FinishWindow");
        WindowBase::FinishWindow();
    }
    void DynamicCall(const std::vector<std::string>& param) override {
        std::string joined;
        // Brackets keep the parameters apart: 7 and gold give DynamicCall[7][gold], and an empty
        // list gives plain DynamicCall.
        for (const auto& p : param) joined += "[" + p + "]";
        Note("DynamicCall" + joined);
    }

protected:
    void OnAwake() override { Note("OnAwake"); }
    void OnStart() override { Note("OnStart"); }
    void DoEnable() override { Note("DoEnable"); }
    void DoDisable() override { Note("DoDisable"); }

    void Note(const std::string& hook) { calls.push_back(WinName() + "." + hook); }
};

class WinA : public RecordingWindow {};
class WinB : public RecordingWindow {};
class WinC : public RecordingWindow {};
class WinFx : public RecordingWindow {};
class MismatchWin : public RecordingWindow {};
namespace other {
// Same simple name as wintest::MismatchWin, another class.
class MismatchWin : public RecordingWindow {};
} // namespace other

int Count(const std::string& call) { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

// A headless world with the test window templates, a UI root (window parent
// "windows", front layer "FrontUI") and a freshly initialised window manager.
class WindowWorld : public ::testing::Test {
public:
    WindowWorld() : world(ZAVREL_TEST_FIXTURES "/windows") {
        calls.clear();
        auto& registry = engine::ComponentRegistry::Global();
        registry.Register<WinA>("WinA");
        registry.Register<WinB>("WinB");
        registry.Register<WinC>("WinC");
        registry.Register<WinFx>("WinFx");
        // The name MismatchWin is tied to the class in other, so a typed open of
        // wintest::MismatchWin passes by name and then meets the wrong class.
        registry.Register<other::MismatchWin>("MismatchWin");
        registry.Register<SetPSUISortLayer>("SetPSUISortLayer");
        RegisterUILayerRootComponents(registry);

        // The manager is a singleton that may still hold state from the test before, so it is
        // initialised before anything opens.
        UIManager::Instance().Init();
        engine::SceneObject* canvas = Scene().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
          "name": "Root", "components": [{"type": "UILayerRoot", "root": "windows", "FrontUI": "FrontUI"}],
          "children": [{"name": "windows"}, {"name": "FrontUI"}]})"),
                                                     "templates/Root.json");
        engine::SceneObject* made = engine::Instantiate(*asset, Scene(), canvas, registry, world.engine->Assets());
        front = made->Find("FrontUI");
    }

    engine::Scene& Scene() { return world.engine->GetScene(); }
    UIManager& Manager() { return UIManager::Instance(); }

    // Runs the awaitable open to its end (at most a few frames).
    template <class T>
    engine::Handle<T> Open(bool closeTop = false, bool hideTop = true) {
        // The outer optional tells a running open from a finished one: a failed open does finish,
        // with an empty handle inside.
        std::optional<engine::Handle<T>> out;
        // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
        // its parameters but not the lambda's captures, which die with the lambda. The result goes
        // through a reference, so out must live until the routine ends.
        auto routine = [](std::optional<engine::Handle<T>>& opened, bool c, bool h) -> engine::Task<void> {
            opened = co_await UIManager::Instance().OpenWindowReturnWin<T>(c, h);
        };
        world.engine->StartRoutine(routine(out, closeTop, hideTop));
        // Stops at the first frame with a result, so little time passes for animations, and an
        // open that completes at once costs no frame.
        for (int i = 0; i < 5 && !out; ++i) world.Frames(1);
        EXPECT_TRUE(out.has_value()) << "the open never finished";
        return out.value_or(engine::Handle<T>());
    }
    engine::Handle<WindowBase> OpenByName(const std::string& name, bool closeTop = false, bool hideTop = true) {
        std::optional<engine::Handle<WindowBase>> out;
        auto routine = [](std::optional<engine::Handle<WindowBase>>& opened, std::string winName, bool c,
                          bool h) -> engine::Task<void> {
            opened = co_await UIManager::Instance().OpenWindowReturnWin(winName, c, h);
        };
        world.engine->StartRoutine(routine(out, name, closeTop, hideTop));
        for (int i = 0; i < 5 && !out; ++i) world.Frames(1);
        EXPECT_TRUE(out.has_value()) << "the open never finished";
        return out.value_or(engine::Handle<WindowBase>());
    }

    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (WindowBase* w : Manager().Windows()) out.push_back(w->WinName());
        return out;
    }
    std::vector<int> Orders() {
        std::vector<int> out;
        for (WindowBase* w : Manager().Windows()) out.push_back(w->drawLayer->sortingOrder);
        return out;
    }

    testsupport::TestWorld world;
    engine::SceneObject* front = nullptr;
};

using UIManagerTest = WindowWorld;
using WindowBaseTest = WindowWorld;

TEST_F(UIManagerTest, OpeningLoadsStacksAndNumbersTheDrawingOrder) {
    EXPECT_EQ(Manager().WindowCount(), 0);
    auto a = Open<WinA>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetGameObject()->Parent(), front) << "put in front of the UI root";
    EXPECT_EQ(a->winStatus, WindowStatus::Active);
    auto b = Open<WinB>(false, false);
    auto c = Open<WinC>(false, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA", "WinB", "WinC"}));
    // Each window gets ten times its place in the list, counted from one at the bottom.
    EXPECT_EQ(Orders(), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(c->drawLayer->overrideSorting);
    EXPECT_EQ(c->drawLayer->additionalShaderChannels, 3);
    EXPECT_EQ(Manager().FindWindow<WinB>(), b.Get());
    EXPECT_EQ(Manager().FindWindow("WinC"), c.Get());
    EXPECT_EQ(Manager().FindWindow<MismatchWin>(), nullptr);
}

TEST_F(UIManagerTest, ReopeningTheTopWindowChangesNothing) {
    Open<WinA>();
    auto b = Open<WinB>();
    // A wrong order and a wrong parent act as markers: renumbering or putting the window in front
    // again would overwrite them.
    b->drawLayer->sortingOrder = 99;
    engine::SceneObject* elsewhere = Scene().CreateObject("elsewhere");
    b->GetGameObject()->SetParent(elsewhere, false);
    calls.clear();

    // Both flags are set, yet the old top is the very window asked for, so it must be neither
    // closed nor hidden.
    auto again = OpenByName("WinB", true, true);
    EXPECT_EQ(again.Get(), b.Get());
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_EQ(b->drawLayer->sortingOrder, 99) << "no renumbering";
    EXPECT_EQ(b->GetGameObject()->Parent(), elsewhere) << "not put in front again";
    EXPECT_EQ(Manager().WindowCount(), 2);
}

TEST_F(UIManagerTest, ReopeningALowerWindowMovesItUpWithoutLoading) {
    auto a = Open<WinA>();
    auto b = Open<WinB>();
    // A was hidden when B opened with the default flags; C leaves B visible. Reopening A then
    // hides just C, the top at that moment.
    auto c = Open<WinC>(false, false);
    ASSERT_EQ(a->winStatus, WindowStatus::Hide);
    calls.clear();

    auto moved = Open<WinA>();
    EXPECT_EQ(moved.Get(), a.Get()) << "the same window, not a second load";
    EXPECT_EQ(Count("WinA.OnAwake"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinB", "WinC", "WinA"}));
    EXPECT_EQ(Orders(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Count("WinA.DoEnable"), 1) << "a hidden window's enable step runs again";
    EXPECT_EQ(a->winStatus, WindowStatus::Active);
    EXPECT_TRUE(a->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(Count("WinC.DoDisactive"), 1);
    EXPECT_EQ(c->winStatus, WindowStatus::Hide);
    EXPECT_FALSE(c->GetGameObject()->ActiveSelf());
    EXPECT_EQ(b->winStatus, WindowStatus::Active) << "C was opened over B without hiding it";
}

TEST_F(UIManagerTest, CloseAndHideFlagsDecideWhatHappensToTheOldTop) {
    // Each row gives the two flags and the state expected of the old top; closing wins when both
    // are set.
    struct Case {
        bool closeOld, hideOld;
        bool stays, visible;
        WindowStatus status;
    };
    const Case cases[] = {
        {false, false, true, true, WindowStatus::Active},
        {false, true, true, false, WindowStatus::Hide},
        {true, false, false, false, WindowStatus::End},
        {true, true, false, false, WindowStatus::End},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("closeOld " + std::to_string(k.closeOld) + " hideOld " + std::to_string(k.hideOld));
        Manager().FinishAllWindow();
        world.Frames(1);
        auto a = Open<WinA>();
        calls.clear();
        auto b = Open<WinB>(k.closeOld, k.hideOld);
        EXPECT_EQ(Count("WinA.DoDisactive"), 1);
        EXPECT_EQ(Manager().FindWindow<WinA>() != nullptr, k.stays);
        EXPECT_EQ(Manager().WindowCount(), k.stays ? 2 : 1);
        if (k.stays) {
            EXPECT_EQ(Count("WinA.DoDisable"), k.visible ? 0 : 1);
            EXPECT_EQ(a->winStatus, k.status);
            EXPECT_EQ(a->GetGameObject()->ActiveInHierarchy(), k.visible);
        } else {
            EXPECT_EQ(Count("WinA.FinishWindow"), 1) << "closed through its own FinishWindow";
            // WinB is already on top of the list when WinA finishes, so it is WinB that the finish
            // notifies.
            EXPECT_EQ(Count("WinB.DoReactive"), 1) << "the new top is brought back by the finish";
            world.Frames(1);
            EXPECT_FALSE(a) << "its object is destroyed";
        }
    }
}

TEST_F(UIManagerTest, FinishingTheTopRestoresTheOneBeneathAndKeepsOrdersUntilTheNextOpen) {
    auto a = Open<WinA>();
    // B opens without hiding A, and C then hides B, which sets up both ways of coming back in one
    // stack.
    auto b = Open<WinB>(false, false);
    auto c = Open<WinC>();
    ASSERT_EQ(Orders(), (std::vector<int>{10, 20, 30}));
    ASSERT_EQ(a->winStatus, WindowStatus::Active);
    ASSERT_EQ(b->winStatus, WindowStatus::Hide);
    calls.clear();

    c->FinishWindow();
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA", "WinB"}));
    EXPECT_EQ(Orders(), (std::vector<int>{10, 20}));
    EXPECT_EQ(calls, (std::vector<std::string>{"WinC.FinishWindow", "WinB.DoEnable", "WinB.DoReactive"}));
    EXPECT_EQ(b->winStatus, WindowStatus::Active);
    world.Frames(1);
    EXPECT_FALSE(c);

    calls.clear();
    b->FinishWindow();
    // A was not hidden under B, so it gets DoReactive alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"WinB.FinishWindow", "WinA.DoReactive"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));

    // A hidden window under a finished one comes back with its enable step.
    Open<WinB>();
    ASSERT_EQ(a->winStatus, WindowStatus::Hide);
    calls.clear();
    Manager().FindWindow<WinB>()->FinishWindow();
    EXPECT_EQ(calls, (std::vector<std::string>{"WinB.FinishWindow", "WinA.DoEnable", "WinA.DoReactive"}));
    EXPECT_EQ(a->winStatus, WindowStatus::Active);
    EXPECT_TRUE(a->GetGameObject()->ActiveInHierarchy());
}

TEST_F(UIManagerTest, AFinishedMiddleWindowStaysUntilItReachesTheTop) {
    auto a = Open<WinA>(false, false);
    auto b = Open<WinB>(false, false);
    auto c = Open<WinC>(false, false);
    calls.clear();

    // Finishing takes windows off the top of the list. B has C above it, so it is just marked End
    // and stays in list and scene, and the current top C still gets DoReactive.
    b->FinishWindow();
    EXPECT_EQ(b->winStatus, WindowStatus::End);
    EXPECT_EQ(Manager().FindWindow<WinB>(), b.Get());
    EXPECT_TRUE(b->GetGameObject()->ActiveInHierarchy()) << "still on screen";
    EXPECT_EQ(calls, (std::vector<std::string>{"WinB.FinishWindow", "WinC.DoReactive"}));

    // Opened again before it went: active and on top, the same window.
    auto again = Open<WinB>(false, false);
    // Reopening turns End back into Active, so the earlier finish no longer counts.
    EXPECT_EQ(again.Get(), b.Get());
    EXPECT_EQ(b->winStatus, WindowStatus::Active);
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA", "WinC", "WinB"}));

    // Finished in the middle once more, it leaves with the window above it.
    b->FinishWindow();
    calls.clear();
    c->FinishWindow();
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"WinC.FinishWindow", "WinA.DoReactive"}));
    world.Frames(1);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
}

TEST_F(UIManagerTest, FinishingTheLastWindowBringsNothingBack) {
    auto a = Open<WinA>();
    calls.clear();
    a->FinishWindow();
    EXPECT_EQ(calls, (std::vector<std::string>{"WinA.FinishWindow"})) << "no DoReactive on a window on its way out";
    EXPECT_EQ(Manager().WindowCount(), 0);
    EXPECT_EQ(Manager().ReturnPeekWin(), nullptr);
    world.Frames(1);
    EXPECT_FALSE(a);
}

TEST_F(UIManagerTest, BackToWindowFinishesEverythingAboveTopFirst) {
    auto a = Open<WinA>();
    Open<WinB>();
    Open<WinC>();
    calls.clear();
    WinA* reached = nullptr;
    Manager().BackToWindow<WinA>([&](WinA* w) { reached = w; });
    EXPECT_EQ(reached, a.Get());
    // Each window above is finished in the ordinary way, so B is restored when C goes, with both
    // hooks, before being finished itself. Going back over several windows therefore runs the
    // hooks of those in between.
    EXPECT_EQ(calls, (std::vector<std::string>{"WinC.FinishWindow", "WinB.DoEnable", "WinB.DoReactive",
                                               "WinB.FinishWindow", "WinA.DoEnable", "WinA.DoReactive"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));
    EXPECT_EQ(a->winStatus, WindowStatus::Active);

    calls.clear();
    // A target that is not open changes nothing: a line is logged, and neither the callback nor a
    // hook runs.
    Manager().BackToWindow<WinC>([](WinC*) { ADD_FAILURE() << "WinC is not open"; });
    EXPECT_TRUE(world.LoggedAny("wintest::WinC不存在"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(UIManagerTest, BackToAFinishedWindowStopsInsteadOfEmptyingTheStack) {
    Open<WinA>(false, false);
    auto b = Open<WinB>(false, false);
    Open<WinC>(false, false);
    b->FinishWindow();
    bool called = false;
    // B is marked End under C, so finishing C removes both. The walk back has to notice that its
    // target is gone; going on would finish A too.
    Manager().BackToWindow<WinB>([&](WinB*) { called = true; });
    EXPECT_FALSE(called) << "B left with C";
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));
}

TEST_F(UIManagerTest, FinishAllWindowDestroysEverythingWithoutHooks) {
    Manager().FinishAllWindow();
    EXPECT_EQ(Manager().WindowCount(), 0);

    auto a = Open<WinA>();
    auto b = Open<WinB>();
    calls.clear();
    Manager().FinishAllWindow();
    EXPECT_EQ(Manager().WindowCount(), 0);
    // DoDisable is not in this list, so the test makes no statement on whether it runs while the
    // objects are destroyed.
    for (const char* hook : {"DoReactive", "DoDisactive", "FinishWindow"}) {
        EXPECT_EQ(Count(std::string("WinA.") + hook) + Count(std::string("WinB.") + hook), 0) << hook;
    }
    world.Frames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(UIManagerTest, FailedLoadsLogTheirTextAndLeaveTheStackAsItWas) {
    struct Case {
        std::string name;
        std::string error;
    };
    // The first two fail to load at all; the other two load an object that is then refused, for
    // having no WindowBase or for a name that differs from its class.
    const Case cases[] = {
        {"Missing", "Missing 加载失败"},
        {"NotAnAddress", "NotAnAddress 加载失败"},
        {"NoWindow", "NoWindow 没有在物体上找到 WindowBase"},
        {"Renamed", "Renamed 和类名WinB 必须相等"},
    };
    auto a = Open<WinA>();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        world.logged.clear();
        // With both flags set, the old top would be closed if the manager touched it before the
        // load had succeeded.
        auto win = OpenByName(k.name, true, true);
        EXPECT_FALSE(win);
        EXPECT_TRUE(world.Logged(k.error, engine::LogKind::Error));
        // A failed open logs twice: the specific reason, then this general line naming the window.
        EXPECT_TRUE(world.Logged("OpenWindowReturnWin: no window was opened for " + k.name, engine::LogKind::Error));
        EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));
        EXPECT_EQ(a->winStatus, WindowStatus::Active) << "the old top is neither closed nor hidden";
        EXPECT_EQ(Count("WinA.DoDisactive"), 0);
        // A refused object is gone after a frame at the latest, hence the wait before searching
        // the scene.
        world.Frames(1);
        EXPECT_EQ(Scene().Find(k.name, true), nullptr) << "no orphan object is left";
    }
}

TEST_F(UIManagerTest, ATypedOpenOfAnotherClassOfTheSameNameFails) {
    std::string error;
    auto routine = [](std::string& message) -> engine::Task<void> {
        // The exception comes out of co_await when the coroutine resumes, so it is caught inside
        // the routine.
        try {
            co_await UIManager::Instance().OpenWindowReturnWin<MismatchWin>();
        } catch (const std::logic_error& e) {
            message = e.what();
        }
    };
    world.engine->StartRoutine(routine(error));
    world.Frames(3);
    EXPECT_EQ(error.rfind("OpenWindowReturnWin: ", 0), 0u) << error;
    EXPECT_NE(error.find("MismatchWin"), std::string::npos);
    EXPECT_EQ(Names(), (std::vector<std::string>{"MismatchWin"})) << "the window stays in the list";
    EXPECT_EQ(Manager().FindWindow<MismatchWin>(), nullptr);
}

TEST_F(UIManagerTest, ParametersReachTheWindowBeforeItsFirstFrame) {
    Manager().OpenWindow<WinA>([](WinA* w) { calls.push_back("callback " + w->WinName()); });
    world.Frames(3);
    // The callback runs after OnAwake and DoEnable and before OnStart, so data handed over in it
    // can be used from OnStart on but not in the two earlier hooks.
    EXPECT_EQ(calls, (std::vector<std::string>{"WinA.OnAwake", "WinA.DoEnable", "callback WinA", "WinA.OnStart"}));

    calls.clear();
    bool done = false;
    auto routine = [](bool& finished, std::optional<std::vector<std::string>> list) -> engine::Task<void> {
        co_await UIManager::Instance().OpenWindowByStrAndParam("WinB", std::move(list), false, false);
        finished = true;
    };
    world.engine->StartRoutine(routine(done, std::vector<std::string>{"7", "gold"}));
    world.Frames(3);
    EXPECT_TRUE(done);
    EXPECT_EQ(Count("WinB.DynamicCall[7][gold]"), 1);

    calls.clear();
    // B is on top by now, so nothing loads and no enable step runs; an absent list reaches
    // DynamicCall as an empty one.
    world.engine->StartRoutine(routine(done, std::nullopt));
    world.Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"WinB.DynamicCall"}))
        << "the top window reopened without a list: the call still comes, with nothing in it";

    Manager().OpenWindow<WinA>([](WinA*) {});
    Manager().OpenWindow<MismatchWin>([](MismatchWin*) { ADD_FAILURE() << "no window, no callback"; });
    world.Frames(3);
}

// ---- The window itself

TEST_F(WindowBaseTest, CreationFindsItsNodesAndGivesItItsOwnLayer) {
    auto a = Open<WinA>();
    engine::SceneObject* object = a->GetGameObject();
    EXPECT_EQ(a->mainRoot.Get(), object->Find("content/mainRoot")) << "the inactive one is skipped";
    EXPECT_EQ(a->maskLayer.Get(), object->Find("content/maskLayer"));
    EXPECT_EQ(a->drawLayer.Get(), object->GetComponent<engine::UILayer>());
    EXPECT_NE(object->GetComponent<engine::HitTester>(), nullptr);
}

TEST_F(WindowBaseTest, OutBackGrowsFromNothingOnEveryOpenAndRestore) {
    // A window that is gone reads as -1, which no scale check accepts.
    auto scaleOf = [](WindowBase* w) { return w ? w->mainRoot->GetTransform().LocalScale().x : -1.0f; };
    // 0.5 is the halfway point: 12 of 24 frames at 1/60 s, or 0.2 of 0.4 s. OutBack is above 1
    // there, so an animation that merely grew evenly would fail.
    const float overshoot = static_cast<float>(engine::EvaluateEase(engine::Ease::OutBack, 0.5));
    // The callback runs the moment the window is in front; the frame it
    // arrives in is the first 1/60 s of the animation.
    std::optional<float> atOpen;
    engine::Handle<WinA> a;
    // The callback form catches the scale at the instant of opening; the helper would return after
    // a frame's worth of growth had run.
    Manager().OpenWindow<WinA>([&](WinA* w) {
        atOpen = scaleOf(w);
        a = engine::Handle<WinA>(w);
    });
    for (int i = 0; i < 5 && !atOpen; ++i) world.Frames(1);
    ASSERT_TRUE(atOpen.has_value());
    EXPECT_FLOAT_EQ(*atOpen, 0.0f);
    // The frame that brought the window counts as the first, so 11 more make 12, and 12 after that
    // complete the 24.
    world.Frames(11);
    EXPECT_NEAR(scaleOf(a.Get()), overshoot, 1e-4) << "past full size at 0.2 s";
    world.Frames(12);
    EXPECT_FLOAT_EQ(scaleOf(a.Get()), 1.0f);

    // Here the window comes back between frames, so a full 12 are needed for the halfway point,
    // one more than after the first open.
    auto checkGrowth = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FLOAT_EQ(scaleOf(a.Get()), 0.0f);
        world.Frames(12);
        EXPECT_NEAR(scaleOf(a.Get()), overshoot, 1e-4);
        world.Frames(12);
        EXPECT_FLOAT_EQ(scaleOf(a.Get()), 1.0f);
    };

    auto b = Open<WinB>();
    EXPECT_FLOAT_EQ(b->mainRoot->GetTransform().LocalScale().x, 1.0f) << "no animation: full size at once";
    b->FinishWindow();
    checkGrowth("restored");
}

TEST_F(WindowBaseTest, AHiddenWindowHiddenAgainGetsNoSecondDisable) {
    auto a = Open<WinA>();
    calls.clear();
    a->HideWindow();
    a->HideWindow();
    EXPECT_EQ(calls, (std::vector<std::string>{"WinA.DoDisable"}));
    EXPECT_EQ(a->winStatus, WindowStatus::Hide);
    EXPECT_FALSE(a->GetGameObject()->ActiveSelf());

    a->RestoreWindow();
    EXPECT_EQ(a->winStatus, WindowStatus::Active);
    EXPECT_EQ(Count("WinA.DoEnable"), 1);
}

TEST_F(WindowBaseTest, ParticlesFollowTheWindowOrderWithoutAddingUp) {
    Open<WinA>(false, false);
    auto fx = Open<WinFx>(false, false);
    ASSERT_TRUE(fx);
    // outer covers both particle systems and inner just glow, so glow is shifted twice and spark
    // once.
    auto* spark = fx->GetGameObject()->Find("mainRoot/outer/spark")->GetComponent<engine::ParticleSystem>();
    auto* glow = fx->GetGameObject()->Find("mainRoot/outer/inner/glow")->GetComponent<engine::ParticleSystem>();
    EXPECT_EQ(spark->SortingOrder(), 19);
    // Outer: 20 + 2 - 1, then inner on top of that: 20 + 21 + 0.
    EXPECT_EQ(glow->SortingOrder(), 41);

    // WinFx drops to 10 when WinA is raised, then returns to 20, so its particles are ordered
    // again. Results built on the last value instead of the authored one would grow with each
    // round.
    Open<WinA>(false, false);
    Open<WinFx>(false, false);
    EXPECT_EQ(spark->SortingOrder(), 19) << "brought up again at 20, not stacked";
    EXPECT_EQ(glow->SortingOrder(), 41);
}

TEST_F(WindowBaseTest, DestroyedWindowsLeaveTheList) {
    auto a = Open<WinA>();
    auto b = Open<WinB>();
    // Destroyed through the scene, not through FinishWindow, so the manager has to drop the entry
    // by itself.
    Scene().Destroy(b->GetGameObject());
    world.Frames(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"WinA"}));
    calls.clear();
    Open<WinC>();
    // A counts as the top again, which shows that the open did not look at the destroyed B.
    EXPECT_EQ(Count("WinA.DoDisactive"), 1);
}

} // namespace wintest
