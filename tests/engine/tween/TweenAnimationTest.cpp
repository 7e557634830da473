/*
 * Checks how the TweenAnimation component plays, reverses, restarts and dies, both when it is
 * built from a JSON template and when it is set up in code. Build turns template text into live
 * objects through the component registry, the tests then call the DO methods, and Frames steps the
 * engine by hand at 1/60 s. Durations are picked to be whole frames, so 0.4 s is 24 frames and a
 * test can look at the frame before the end and at the end itself. Nothing moves on between two
 * calls of Frames, so a value checked straight after a DO call was set inside that call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "TweenTestSupport.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenComponents.h"

using namespace engine;
using tweentest::ColorProbe;
using tweentest::TweenFixture;

namespace {

// Counts the "CloseCallBack" messages a hide animation sends to its window.
class Closer : public Component {
public:
    int closed = 0;
    Closer() {
        // The name has to match onRewindMessage in popWindow letter for letter, as the two are
        // tied only by this string. The message argument is ignored.
        RegisterMessage("CloseCallBack", [this](const std::string&) { ++closed; });
    }
};

class TweenAnimationTest : public TweenFixture {
protected:
    // Templates name their component types by string, so both registrations have to come before
    // the first Build. Closer is a type of this test alone and is not covered by
    // RegisterTweenComponents.
    TweenAnimationTest() {
        RegisterTweenComponents(registry);
        registry.Register<Closer>("Closer");
    }

    // Parses the text, makes a template asset from it and instantiates that into the fixture's
    // scene. Malformed JSON throws out of parse, so a typing mistake in a template shows up as an
    // exception in the test and not as a null window. The asset is local to the call while the
    // returned object lives on in the scene.
    SceneObject* Build(const char* text) {
        auto asset = TemplateAsset::FromJson(nlohmann::ordered_json::parse(text), "Window");
        return Instantiate(*asset, engine.GetScene(), nullptr, registry, engine.Assets());
    }

    Vec3 ScaleOf(SceneObject* object) { return object->GetTransform().LocalScale(); }

    ComponentRegistry registry;
};

// A window whose content pops in and, played backwards, switches the window off.
constexpr const char* popWindow = R"({
    "name": "PrizeWindow",
    "components": [
        {"type": "Closer"},
        {"type": "TweenAnimation", "animationType": "Scale", "target": "mainRoot", "duration": 0.4,
         "ease": "OutBack", "fromCurrent": false, "fromValue": [0, 0, 0], "endValue": [1, 1, 1],
         "autoPlay": false, "deactivateAfterBackwards": true, "onRewindMessage": "CloseCallBack"}
    ],
    "children": [{"name": "mainRoot"}]
})";

// Runs the same tween through two full rounds of show and hide. The counters are compared with the
// round number, so a callback that fires twice in one round, or is lost in the second, fails the
// test.
TEST_F(TweenAnimationTest, AuthoredPopReplaysForwardAndBackwardAndSwitchesTheWindowOffAtTheStart) {
    SceneObject* window = Build(popWindow);
    ASSERT_TRUE(window);
    SceneObject* content = window->Find("mainRoot");
    auto* anim = window->GetComponent<TweenAnimation>();
    auto* closer = window->GetComponent<Closer>();
    ASSERT_TRUE(anim);
    int completes = 0;
    int rewinds = 0;
    anim->onComplete.Connect([&] { ++completes; }).Detach();
    anim->onRewind.Connect([&] { ++rewinds; }).Detach();
    Frames(5);
    EXPECT_EQ(ScaleOf(content), (Vec3{1, 1, 1})) << "no auto play";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The hide of the round before switched the window off, so it has to be on again before
        // the restart.
        window->SetActive(true);
        anim->DORestart();
        // Twelve frames are 0.2 s, half of the 0.4 s. OutBack is already past its end value there,
        // so the scale is above 1 before it settles back.
        Frames(12);
        EXPECT_GT(ScaleOf(content).x, 1.0f) << "overshoots";
        Frames(12);
        EXPECT_EQ(ScaleOf(content), (Vec3{1, 1, 1}));
        EXPECT_EQ(completes, round);
        EXPECT_TRUE(anim->GetTween()->IsActive()) << "kept for replaying";

        anim->DOPlayBackwards();
        // One frame short of the 24 that the way back takes. The window must still be on here,
        // which pins the switch-off to the very frame that reaches the start.
        Frames(23);
        EXPECT_TRUE(window->ActiveSelf());
        Frames(1);
        EXPECT_EQ(ScaleOf(content), (Vec3{0, 0, 0}));
        EXPECT_FALSE(window->ActiveSelf());
        EXPECT_EQ(rewinds, round);
        EXPECT_EQ(closer->closed, round);
    }
}

// Deactivation belongs to arriving at the start by backward play, not to the call of
// DOPlayBackwards. After 24 frames forward and 10 back the tween stands at frame 14, so turning
// round needs 10 more frames to reach the end and the 30 given are plenty.
TEST_F(TweenAnimationTest, TurningBackBeforeTheStartKeepsTheWindowOn) {
    SceneObject* window = Build(popWindow);
    auto* anim = window->GetComponent<TweenAnimation>();
    anim->DORestart();
    Frames(24);
    anim->DOPlayBackwards();
    Frames(10);
    anim->DOPlayForward();
    Frames(30);
    EXPECT_TRUE(window->ActiveSelf());
    EXPECT_EQ(ScaleOf(window->Find("mainRoot")), (Vec3{1, 1, 1}));

    // A rewind asked for directly is not the end of a hide.
    anim->DORewind();
    // No frame is run after DORewind, so the scale must have jumped to the start inside the call.
    // The window staying on separates this from backward play, which ends at the same scale.
    EXPECT_EQ(ScaleOf(window->Find("mainRoot")), (Vec3{0, 0, 0}));
    EXPECT_TRUE(window->ActiveSelf());
}

// No play call comes before the hide, so the component has to cope with going backwards from the
// very start. One frame is enough to send the message and switch the window off, instead of the 24
// a full hide takes.
TEST_F(TweenAnimationTest, HidingAWindowThatNeverPlayedStillSwitchesItOff) {
    SceneObject* window = Build(popWindow);
    window->GetComponent<TweenAnimation>()->DOPlayBackwards();
    Frames(1);
    EXPECT_FALSE(window->ActiveSelf());
    EXPECT_EQ(window->GetComponent<Closer>()->closed, 1);
}

TEST_F(TweenAnimationTest, WindowOpenAnimationGrowsFromNothingEachTimeItOpens) {
    // Set up in code the way a window does on creation and on every opening.
    SceneObject* content = Make("mainRoot");
    auto* anim = content->AddComponent<TweenAnimation>();
    anim->autoKill = false;
    anim->autoPlay = false;
    anim->target = content;
    // The order matters. The end value is relative, so the scale has to be zero before the start
    // is read: 0 + 1 gives 1, while a scale of 1 left by the last opening would end at 2. The old
    // tween is killed before the fields are set, and CreateTween comes after them so that the new
    // tween is built from these values. DORestart(true) then starts from the scale the content has
    // now.
    auto playAnim = [&] {
        content->GetTransform().SetLocalScale({0, 0, 0});
        anim->DOKill();
        anim->animationType = TweenAnimationType::Scale;
        anim->ease = Ease::OutBack;
        anim->duration = 0.4f;
        anim->isRelative = true;
        anim->endValue = {1, 1, 1};
        anim->CreateTween();
        anim->DORestart(true);
    };
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        playAnim();
        Frames(23);
        EXPECT_NE(ScaleOf(content), (Vec3{1, 1, 1}));
        Frames(1);
        EXPECT_EQ(ScaleOf(content), (Vec3{1, 1, 1}));
    }
}

// Three runs of 30 frames tell the two kinds of restart apart. The first goes from 0 to 10. With
// true the start is read again, so from 5 the end becomes 5 + 10 = 15. Without it the last
// captured start is kept, so the move to 100 is thrown away and the run goes from 5 to 15 again.
TEST_F(TweenAnimationTest, RestartFromHereMovesARelativeTweenWithTheTarget) {
    SceneObject* node = Make("node");
    auto* anim = node->AddComponent<TweenAnimation>();
    anim->animationType = TweenAnimationType::LocalMove;
    anim->isRelative = true;
    anim->endValue = {10, 0, 0};
    anim->duration = 0.5f;
    anim->DORestart();
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 10);

    node->GetTransform().SetLocalPosition({5, 0, 0});
    anim->DORestart(true);
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 15);

    node->GetTransform().SetLocalPosition({100, 0, 0});
    anim->DORestart();
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 5) << "from the start values, not from here";
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 15);
}

// The template leaves autoPlay out and the test makes no play call, so the movement can only come
// from the component's own start. Each loop takes 30 frames: the first goes up to 30, the second
// back to 0. That makes two step completions but a single completion.
TEST_F(TweenAnimationTest, AutoPlayStartsOnAwakeAndRaisesEveryLoop) {
    SceneObject* window = Build(R"({
        "name": "Rainbow",
        "components": [{"type": "TweenAnimation", "animationType": "LocalMove", "endValue": [0, 30],
                        "duration": 0.5, "loops": 2, "loopType": "Yoyo", "ease": "InOutSine",
                        "isRelative": true}]
    })");
    auto* anim = window->GetComponent<TweenAnimation>();
    int steps = 0;
    int completes = 0;
    anim->onStepComplete.Connect([&] { ++steps; }).Detach();
    anim->onComplete.Connect([&] { ++completes; }).Detach();
    Frames(30);
    EXPECT_EQ(window->GetTransform().LocalPosition().y, 30);
    Frames(30);
    EXPECT_EQ(window->GetTransform().LocalPosition().y, 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(anim->IsPlaying());
}

// With fromCurrent off the alpha must be at fromFloat as soon as DORestart returns, before a frame
// runs. The 0.25 s are 15 frames, and the end is compared exactly because the last step has to
// land on endFloat itself.
TEST_F(TweenAnimationTest, FadeDrivesTheColourTargetAndWarnsWithoutOne) {
    SceneObject* bg = Make("bg");
    auto* graphic = bg->AddComponent<ColorProbe>();
    auto* anim = bg->AddComponent<TweenAnimation>();
    anim->animationType = TweenAnimationType::Fade;
    anim->fromCurrent = false;
    anim->fromFloat = 0;
    anim->endFloat = 120.0f / 255;
    anim->duration = 0.25f;
    anim->DORestart();
    EXPECT_EQ(graphic->color.a, 0);
    Frames(15);
    EXPECT_EQ(graphic->color.a, 120.0f / 255);

    SceneObject* plain = Make("plain");
    // This object has no component that implements IColorTarget. Both play calls must then leave
    // the tween null and log a warning, and the following frame must cope with that.
    auto* lonely = plain->AddComponent<TweenAnimation>();
    lonely->animationType = TweenAnimationType::Color;
    lonely->DORestart();
    lonely->DOPlayBackwards();
    Frames(1);
    EXPECT_EQ(lonely->GetTween(), nullptr);
    EXPECT_TRUE(Warned("needs a colour target"));
}

TEST_F(TweenAnimationTest, DestroyingThePlayingObjectEndsItsTween) {
    SceneObject* window = Build(popWindow);
    auto* anim = window->GetComponent<TweenAnimation>();
    ASSERT_NE(anim, nullptr);
    anim->DORestart();
    // A shared pointer of the test's own keeps the tween readable after the component that made it
    // is gone.
    std::shared_ptr<Tween> tween = anim->GetTween();
    // Five of 24 frames, so the tween is still in mid-play when its window is destroyed and cannot
    // have ended by itself.
    Frames(5);
    engine.GetScene().Destroy(window);
    Frames(3);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(Manager().Count(), 0u);
}

// DOKill drops the tween, so GetTween gives null until the next play builds another. The template
// has fromCurrent off, so the new tween starts from zero scale and not from where the killed one
// stopped, and needs the full 24 frames.
TEST_F(TweenAnimationTest, KilledAnimationIsMadeAgainByTheNextPlay) {
    SceneObject* window = Build(popWindow);
    auto* anim = window->GetComponent<TweenAnimation>();
    anim->DORestart();
    Frames(5);
    anim->DOKill();
    EXPECT_EQ(anim->GetTween(), nullptr);
    Frames(5);
    anim->DORestart();
    Frames(24);
    EXPECT_EQ(ScaleOf(window->Find("mainRoot")), (Vec3{1, 1, 1}));
}

} // namespace
