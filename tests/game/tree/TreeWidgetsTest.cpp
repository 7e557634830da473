/*
 * Builds small widget trees from inline JSON and checks UIAnim and PlayBtnSound by their effects:
 * the scale of a child, the audio sources in the scene, the log. Component types are registered in
 * the fixture's constructor, before any template is instantiated, and each test then changes the
 * widget's state and runs frames or seconds before it looks at the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"
#include "game/GameRoot.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameAudioLoader.h"
#include "support/TestWorld.h"

namespace {

using Json = nlohmann::ordered_json;

class TreeWidgetsTest : public ::testing::Test {
protected:
    TreeWidgetsTest() { RegisterGameComponents(engine::ComponentRegistry::Global()); }

    engine::SceneObject* Build(Json json) {
        auto asset = engine::TemplateAsset::FromJson(std::move(json), "widget");
        // No parent: the widget becomes a root of the scene, with no canvas but the one its own
        // JSON brings.
        return engine::Instantiate(*asset, world.engine->GetScene(), nullptr, engine::ComponentRegistry::Global(),
                                   world.engine->Assets());
    }

    testsupport::TestWorld world;
    engine::AudioSystem audio;
};

TEST_F(TreeWidgetsTest, UIAnimPlaysItsTweenWhenShownAndReversesItWhenHidden) {
    // The panel starts hidden and the tween has autoPlay off, so it is left to UIAnim to set the
    // body's scale moving.
    engine::SceneObject* panel = Build(Json::parse(R"({
        "name": "panel", "active": false, "components": [{"type": "UIAnim"}],
        "children": [{"name": "body", "components": [
            {"type": "TweenAnimation", "animationType": "Scale", "duration": 0.5, "ease": "Linear",
             "fromCurrent": false, "fromValue": [0, 0, 1], "endValue": [1, 1, 1], "autoPlay": false}]}]})"));
    engine::SceneObject* body = panel->Find("body");
    auto scale = [&] { return body->GetTransform().LocalScale().x; };

    panel->SetActive(true);
    // Half of a linear 0.5 s tween from 0 to 1 is 0.5; the tolerance allows for time passing in
    // whole frames.
    world.Seconds(0.25);
    EXPECT_NEAR(scale(), 0.5f, 0.05f);
    world.Seconds(0.5);
    EXPECT_FLOAT_EQ(scale(), 1.0f);

    panel->SetActive(false);
    // Longer than the tween's 0.5 s, so the way back to 0 is complete.
    world.Seconds(0.6);
    EXPECT_FLOAT_EQ(scale(), 0.0f) << "played backwards when hidden";
    panel->SetActive(true);
    world.Frames(1);
    // One frame has already run, so the scale may be slightly above 0, but it is far from the 1 of
    // a finished tween.
    EXPECT_LT(scale(), 0.1f) << "shown again, it starts over";
}

TEST_F(TreeWidgetsTest, UIAnimWithoutATweenDoesNothing) {
    engine::SceneObject* panel = Build(Json::parse(R"({"name": "panel", "components": [{"type": "UIAnim"}]})"));
    panel->SetActive(false);
    panel->SetActive(true);
    world.Frames(2);
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(TreeWidgetsTest, PlayBtnSoundClicksWithTheButtonSound) {
    KestinCommon::AudioManager::Init(std::make_shared<GameAudioLoader>());
    engine::SceneObject* canvas = Build(Json::parse(R"({
        "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "HitTester"}],
        "children": [{"name": "btn", "rect": {"sizeDelta": [200, 100]},
                      "components": [{"type": "Image"}, {"type": "Button"}, {"type": "PlayBtnSound"}]}]})"));
    world.Frames(1);
    engine::UISystem::Of(*world.engine).Input().ClickCentre(canvas->Find("btn"));
    world.Frames(5);
    engine::SceneObject* host = world.engine->GetScene().Find("[AudioManager]");
    ASSERT_TRUE(host);
    int clicks = 0;
    // Sources without a clip are skipped, and looping ones do not count as a click. Exactly one
    // may remain: two would mean the press was played twice.
    for (auto* source : host->GetComponents<engine::AudioSource>())
        if (source->Clip() && source->Clip()->Name() == "btn" && !source->Loop()) ++clicks;
    EXPECT_EQ(clicks, 1);
}

TEST_F(TreeWidgetsTest, PlayBtnSoundBeforeTheSoundsAreReadyOnlyWarns) {
    engine::SceneObject* canvas = Build(Json::parse(R"({
        "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "HitTester"}],
        "children": [{"name": "btn", "rect": {"sizeDelta": [200, 100]},
                      "components": [{"type": "Image"}, {"type": "Button"}, {"type": "PlayBtnSound"}]}]})"));
    // The set-up differs from the test above in that AudioManager::Init is not called; the click
    // must then leave a warning in the log.
    world.Frames(1);
    engine::UISystem::Of(*world.engine).Input().ClickCentre(canvas->Find("btn"));
    world.Frames(2);
    EXPECT_TRUE(world.Logged("PlayBtnSound", engine::LogKind::Warning));
}

} // namespace
