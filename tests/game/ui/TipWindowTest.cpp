/*
 * Tests a tip popup that opens with a scale tween, closes by playing it backwards, and reports the
 * close through a callback at the end of that play. The fixture instantiates the template under a
 * canvas and reads the state from the root's active flag, the message text and the panel's scale.
 * The cases center on overlap: a second Show during display or closing, timers left from an
 * earlier Show, and Hide before the tween has moved. In each of them the latest Show decides the
 * text, the time and the callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/ui/TipWindow.h"
#include "support/TestWorld.h"

namespace {

// The shipped tip template on a canvas; its tween scales the panel 0 to 1.
class TipWindowTest : public ::testing::Test {
public:
    TipWindowTest() {
        // The tip type has to be in the global registry before Instantiate looks up the template's
        // components there.
        RegisterTipWindow(engine::ComponentRegistry::Global());
        engine::Scene& scene = world.engine->GetScene();
        engine::SceneObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::HitTester>();
        auto asset = world.engine->Assets().Load<engine::TemplateAsset>("templates/TipWindow");
        root = engine::Instantiate(*asset, scene, canvas, engine::ComponentRegistry::Global(), world.engine->Assets());
        tip = root->GetComponent<TipWindow>();
        // One frame runs before each test body, so the tests begin with a template that has
        // already been through a step.
        world.Frames(1);
    }

    std::string Message() const { return tip->txt_msg->GetText(); }
    bool Shown() const { return root->ActiveSelf(); }
    // The x scale stands for the tween's progress: 1 when fully open, near 0 just after a start.
    float PanelScale() const { return root->Find("panel")->GetTransform().LocalScale().x; }
    // Sends a click through the UI input at the center of the background instead of calling Hide,
    // so hit testing is covered as well.
    void Tap() { engine::UISystem::Of(*world.engine).Input().ClickCentre(root->Find("bg")); }

    testsupport::TestWorld world;
    engine::SceneObject* root = nullptr;
    TipWindow* tip = nullptr;
};

TEST_F(TipWindowTest, StartsHiddenAndClosesThroughTheBackwardPlay) {
    EXPECT_EQ(TipWindow::Instance, tip);
    EXPECT_FALSE(Shown());

    int closed = 0;
    tip->Show("No video yet", 2.5f, [&] { ++closed; });
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Message(), "No video yet");
    world.Seconds(0.5);
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f);

    // Together with the 0.5 s above this makes 2.6 s, just past the 2.5 s limit, so the backward
    // play is still under way.
    world.Seconds(2.1);
    EXPECT_TRUE(Shown()) << "closing plays the tween backwards first";
    EXPECT_TRUE(tip->IsClosing());
    EXPECT_EQ(closed, 0);
    world.Seconds(0.5);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(closed, 1);
    // A longer wait shows that neither the timer nor the tween closes the tip a second time.
    world.Seconds(3);
    EXPECT_EQ(closed, 1);
}

TEST_F(TipWindowTest, ShowWhileShownReplacesTextAndCallbackWithoutReplaying) {
    std::vector<std::string> closed;
    tip->Show("first", 0, [&] { closed.push_back("first"); });
    world.Seconds(0.5);
    tip->Show("second", 0, [&] { closed.push_back("second"); });
    world.Frames(1);
    // A restarted tween would have the panel near scale 0 one frame after the second Show.
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f) << "the show tween was not restarted";
    EXPECT_EQ(Message(), "second");

    tip->Hide();
    world.Seconds(0.5);
    EXPECT_EQ(closed, std::vector<std::string>{"second"});
}

// In the second case the earlier timer has 1.5 s left when the untimed Show arrives, so the 10 s
// wait would expose a timer that was not cancelled.
TEST_F(TipWindowTest, TimeZeroStaysUntilTappedAndAnEarlierTimerDoesNotCloseIt) {
    struct Case {
        const char* name;
        float firstTime;
    };
    for (Case c : {Case{"no earlier tip", 0}, Case{"earlier tip of 2.5 s", 2.5f}}) {
        SCOPED_TRACE(c.name);
        int closed = 0;
        if (c.firstTime > 0) {
            tip->Show("earlier", c.firstTime);
            world.Seconds(1);
        }
        tip->Show("stays", 0, [&] { ++closed; });
        world.Seconds(10);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Message(), "stays");

        Tap();
        world.Seconds(0.5);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(TipWindowTest, LaterTimedShowKeepsItsOwnTime) {
    tip->Show("first", 2.5f);
    world.Seconds(2);
    tip->Show("second", 2.5f);
    // 3 s have passed since the first Show, beyond its limit, but only 1 s since the second.
    // Another 1.6 s brings the second to 2.6 s.
    world.Seconds(1);
    EXPECT_FALSE(tip->IsClosing()) << "the first timer must not cut the second message short";
    world.Seconds(1.6);
    EXPECT_TRUE(tip->IsClosing()) << "2.5 s after the second Show";
    world.Seconds(0.5);
    EXPECT_FALSE(Shown());
}

TEST_F(TipWindowTest, ShowWhileClosingComesBackUpAndKeepsTheNewMessage) {
    int firstClosed = 0;
    tip->Show("first", 0, [&] { ++firstClosed; });
    world.Seconds(0.5);
    tip->Hide();
    // Five frames leave the backward play unfinished, so the next Show has to turn a running tween
    // around.
    world.Frames(5);
    ASSERT_TRUE(tip->IsClosing());
    tip->Show("second");
    world.Seconds(1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Message(), "second");
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f);
    EXPECT_EQ(firstClosed, 0) << "the replaced callback never runs";
}

TEST_F(TipWindowTest, HideRightAfterShowStillCloses) {
    int closed = 0;
    tip->Show("quick", 0, [&] { ++closed; });
    // No frame has run since Show, so the tween is still at its start and has almost nothing to
    // play back. The close must complete all the same.
    tip->Hide();
    world.Seconds(0.5);
    EXPECT_FALSE(Shown()) << "a tip stuck half-closed would swallow every tap";
    EXPECT_EQ(closed, 1);
}

TEST_F(TipWindowTest, ReopensFromTheStartAndCloseWithoutCallbackOnlyHides) {
    tip->Show("a");
    world.Seconds(0.5);
    // Called directly, this hides the tip at once without the backward play, and there is no
    // callback to run. The panel was at full scale, so the next Show has to reset it.
    tip->CloseCallBack();
    EXPECT_FALSE(Shown());

    tip->Show("b");
    world.Frames(1);
    EXPECT_LT(PanelScale(), 0.5f) << "the show tween restarts when the tip comes back";
    world.Seconds(0.5);
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f);
}

} // namespace
