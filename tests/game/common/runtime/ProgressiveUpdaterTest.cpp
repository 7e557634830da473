/*
 * Checks a component that moves a progress value between 0 and 1 towards a target over its
 * Duration and reports it to listeners. The fixture records the reports of one updater in a
 * running scene; the tests step that scene by frames and compare what arrived. Calls such as
 * Trigger, Toggle and InitProgress set progress and target at once, while the frames do the
 * moving. Later tests attach listeners that turn the progress into alpha, position, scale and
 * rotation, or tie it to opening and closing an object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/Image.h"
#include "game/common/runtime/CommonComponents.h"
#include "game/common/runtime/ProgressiveUpdater.h"
#include "game/common/runtime/UpdateNode.h"
#include "game/common/runtime/UpdateRotation.h"
#include "game/common/runtime/UpdateSceneObject.h"
#include "game/common/runtime/UpdateVisualAlpha.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using engine::Vec3;
using KestinCommon::ProgressiveUpdater;

namespace {

constexpr float kEps = 1e-4f;

// With a Duration of 0.5 and frames of 0.1, one frame moves the progress by 0.1 / 0.5 = 0.2, so a
// full run takes five frames. The expected lists in the tests rest on these two numbers.
class ProgressiveUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        object = Scene().CreateObject("Panel");
        updater = object->AddComponent<ProgressiveUpdater>();
        updater->Duration = 0.5f;
        updater->OnProgressUpdate.Connect([this](float p) { reports.push_back(p); }).Detach();
        Frames(1); // past its first frame, which reports where it stands
        firstFrame = reports;
        reports.clear();
    }
    engine::Scene& Scene() { return world.engine->GetScene(); }
    void Frames(int n, double dt = 0.1) { world.Frames(n, dt); }
    // ASSERT_EQ leaves this helper on a size mismatch, before the loop could index past the end of
    // reports. The calling test still goes on.
    void ExpectReports(const std::vector<float>& want) {
        ASSERT_EQ(reports.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(reports[i], want[i], kEps) << "report " << i;
    }

    testsupport::TestWorld world;
    SceneObject* object = nullptr;
    ProgressiveUpdater* updater = nullptr;
    std::vector<float> reports;
    std::vector<float> firstFrame;
};

// Trigger itself reports the 0 and five frames add 0.2 to 1.0. The sixth frame has nothing left to
// move, which is why six frames give six reports and not seven.
TEST_F(ProgressiveUpdaterTest, ATriggeredRunReportsEachFrameAndCompletesOnce) {
    ASSERT_EQ(firstFrame, (std::vector<float>{0}));
    int completed = 0;
    updater->OnComplete = [&] {
        ++completed;
        // Read inside the callback, so the progress must already stand at 1 when OnComplete runs.
        EXPECT_NEAR(updater->Progress(), 1, kEps);
    };
    updater->Trigger();
    Frames(6);
    ExpectReports({0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(updater->IsComplete());
    EXPECT_FALSE(updater->OnComplete) << "cleared once called";
}

TEST_F(ProgressiveUpdaterTest, ReachingTheTargetAtOnceCallsOnCompleteAtOnce) {
    int completed = 0;
    updater->OnComplete = [&] { ++completed; };
    updater->InitProgress(0.3f);
    EXPECT_EQ(completed, 1);
    ExpectReports({0.3f});
    Frames(3);
    EXPECT_EQ(reports.size(), 1u) << "standing at its target it does not report";
}

TEST_F(ProgressiveUpdaterTest, ToggleReversesTheRunFromItsEnd) {
    updater->InitProgress(0.4f);
    reports.clear();
    // The progress stands at 0.4, not 0, so Toggle picks the backward run, which starts from 1 and
    // not from 0.4. Five frames of 0.2 bring it down to 0.
    updater->Toggle();
    EXPECT_FLOAT_EQ(updater->Progress(), 1);
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 0);
    Frames(6);
    EXPECT_NEAR(updater->Progress(), 0, kEps);
    EXPECT_NEAR(reports.back(), 0, kEps);
    updater->Toggle(); // at exactly 0: forward
    EXPECT_FLOAT_EQ(updater->Progress(), 0);
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 1);
    updater->ReverseTrigger();
    EXPECT_FLOAT_EQ(updater->Progress(), 1);
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 0);
}

TEST_F(ProgressiveUpdaterTest, WhilePausedNothingMovesOrReports) {
    bool paused = true;
    updater->IsPause = [&] { return paused; };
    updater->Trigger();
    reports.clear();
    Frames(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_FLOAT_EQ(updater->Progress(), 0);
    paused = false;
    // Time spent paused is not made up: after three paused frames the first free one moves by a
    // single step of 0.2.
    Frames(1);
    ExpectReports({0.2f});
}

TEST_F(ProgressiveUpdaterTest, ATargetSetAloneMovesFromTheNextFrame) {
    // Unlike Trigger, this reports nothing by itself. The third step would reach 0.6 and is cut to
    // the target of 0.5.
    updater->SetTargetProgress(0.5f);
    EXPECT_TRUE(reports.empty());
    Frames(3);
    ExpectReports({0.2f, 0.4f, 0.5f});
}

TEST_F(ProgressiveUpdaterTest, ADurationOfZeroOrLessJumpsToTheTarget) {
    // Both values would break a plain step of elapsed time / Duration: zero gives infinity or NaN,
    // and -1 would step away from the target.
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        updater->Duration = duration;
        int completed = 0;
        updater->Trigger();
        updater->OnComplete = [&] { ++completed; };
        reports.clear();
        Frames(1);
        ExpectReports({1});
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(std::isnan(updater->Progress()));
        updater->InitProgress(0);
    }
}

TEST_F(ProgressiveUpdaterTest, ProgressAndTargetStayWithinZeroAndOne) {
    struct Case {
        float written, kept;
    };
    // NAN fails ordered comparisons, so a clamp built from them can let it through; here it has to
    // end as 0.
    const Case cases[] = {{1.5f, 1}, {-0.5f, 0}, {0.25f, 0.25f}, {NAN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        updater->SetProgress(c.written);
        EXPECT_FLOAT_EQ(updater->Progress(), c.kept);
        updater->SetTargetProgress(c.written);
        EXPECT_FLOAT_EQ(updater->TargetProgress(), c.kept);
        updater->InitProgress(c.written);
        EXPECT_FLOAT_EQ(updater->Progress(), c.kept);
    }
}

TEST_F(ProgressiveUpdaterTest, EnableAndDisableHooks) {
    SceneObject* other = Scene().CreateObject("Other");
    // The object is off while the component is added and filled in, so waking and enabling later
    // see the fields set below and not their defaults.
    other->SetActive(false);
    auto* u = other->AddComponent<ProgressiveUpdater>();
    u->Duration = 1;
    u->InitProgressValue = 0.5f;
    u->TriggerWhenEnabled = true;
    u->ResetWhenDisabled = true;
    other->SetActive(true); // wakes (0.5), then is enabled: triggered
    EXPECT_FLOAT_EQ(u->Progress(), 0);
    EXPECT_FLOAT_EQ(u->TargetProgress(), 1);
    Frames(2);
    EXPECT_NEAR(u->Progress(), 0.2f, kEps);
    other->SetActive(false);
    EXPECT_FLOAT_EQ(u->Progress(), 0.5f);
    EXPECT_FLOAT_EQ(u->TargetProgress(), 0.5f);
}

TEST_F(ProgressiveUpdaterTest, ListenersMapTheProgressThroughTheirCurves) {
    auto* image = object->AddComponent<engine::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    auto* alpha = object->AddComponent<KestinCommon::UpdateVisualAlpha>();
    alpha->Visuals = engine::Handle<engine::Graphic>(image);
    auto* node = object->AddComponent<KestinCommon::UpdateNode>();
    node->PositionBegin = {0, 0, 0};
    node->PositionEnd = {100, 50, 0};
    node->ScaleEnd = {2, 2, 1};
    // Eases out and overshoots: 0 -> 1.2 at 0.5 -> 1 at 1 (no tangents).
    node->PositionCurve = engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.2f, 0, 0}, {1, 1, 0, 0}});
    SceneObject* parent = Scene().CreateObject("Turned");
    // The parent is turned by 30 so that world and local angle differ: half way, the world angle
    // is 45 and the local one 45 - 30 = 15.
    parent->GetTransform().SetLocalRotation(30);
    object->SetParent(parent, false);
    auto* rotation = object->AddComponent<KestinCommon::UpdateRotation>();
    rotation->rotationBegin = {10, 20, 0};
    rotation->rotationEnd = {10, 20, 90};

    // SetProgress reports at once, so the results can be read without a frame. The curve gives 1.2
    // at 0.5, which makes x 100 * 1.2 = 120 and y 50 * 1.2 = 60, while the scale goes half way
    // from 1 to 2.
    updater->SetProgress(0.5f);
    engine::Color c = image->GetColor();
    EXPECT_NEAR(c.a, 0.5f, kEps);
    EXPECT_NEAR(c.r, 0.2f, kEps) << "only the alpha changes";
    Vec3 p = object->GetTransform().LocalPosition();
    EXPECT_NEAR(p.x, 120, 1e-3) << "a curve over 1 overshoots the end pose";
    EXPECT_NEAR(p.y, 60, 1e-3);
    EXPECT_NEAR(object->GetTransform().LocalScale().x, 1.5f, kEps);
    EXPECT_NEAR(object->GetTransform().Rotation(), 45, 1e-3) << "the world angle";
    EXPECT_NEAR(object->GetTransform().LocalRotation(), 15, 1e-3);

    updater->SetProgress(1);
    EXPECT_NEAR(image->GetColor().a, 1, kEps);
    EXPECT_NEAR(object->GetTransform().LocalPosition().x, 100, 1e-3);
    EXPECT_NEAR(object->GetTransform().Rotation(), 90, 1e-3);
}

TEST_F(ProgressiveUpdaterTest, TheListAndRectListenersAndTheirAuthoringCommands) {
    SceneObject* panel = Scene().CreateObject("Card");
    auto* u = panel->AddComponent<ProgressiveUpdater>();
    std::vector<engine::Image*> images;
    auto* list = panel->AddComponent<KestinCommon::UpdateVisualListAlpha>();
    for (int i = 0; i < 2; ++i) {
        images.push_back(Scene().CreateObject("img", panel)->AddComponent<engine::Image>());
        list->Visuals.emplace_back(images.back());
    }
    auto* rect = panel->AddComponent<KestinCommon::UpdateRectNode>();
    panel->GetTransform().SetAnchoredPosition({10, 20});
    rect->SaveAsBegin();
    panel->GetTransform().SetAnchoredPosition({110, 220});
    panel->GetTransform().SetLocalScale({3, 3, 1});
    // Saves the scale along with the position, in spite of its name: the 1.5 at the end is 1 +
    // 0.25 * (3 - 1).
    rect->SaveAsEndPosition();
    rect->LoadBeginPosition();
    EXPECT_EQ(panel->GetTransform().AnchoredPosition(), (engine::Vec2{10, 20}));
    EXPECT_EQ(panel->GetTransform().LocalScale(), (Vec3{3, 3, 1})) << "loading moves, it does not scale";

    u->SetProgress(0.25f);
    for (auto* image : images) EXPECT_NEAR(image->GetColor().a, 0.25f, kEps);
    EXPECT_NEAR(panel->GetTransform().AnchoredPosition().x, 35, 1e-3);
    EXPECT_NEAR(panel->GetTransform().AnchoredPosition().y, 70, 1e-3);
    EXPECT_NEAR(panel->GetTransform().LocalScale().x, 1.5f, kEps);
}

TEST_F(ProgressiveUpdaterTest, UpdateSceneObjectOpensAndClosesWithTheAnimation) {
    SceneObject* popup = Scene().CreateObject("Popup");
    auto* opener = popup->AddComponent<KestinCommon::UpdateSceneObject>();
    // The updater sits on Panel, not on the popup, so it keeps running while the popup is switched
    // off.
    opener->updater = engine::Handle<ProgressiveUpdater>(updater);
    EXPECT_FALSE(opener->Open()) << "already open: nothing changes";
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 0);
    EXPECT_TRUE(opener->Close());
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 1) << "toggled";
    // Two frames bring the progress to 0.4. Open then toggles a run that is above 0, so it
    // restarts at 1 and heads for 0.
    Frames(2);
    EXPECT_FALSE(opener->Close());
    EXPECT_TRUE(opener->Open());
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(updater->Progress(), 1);
    EXPECT_FLOAT_EQ(updater->TargetProgress(), 0);
    opener->ToggleActive();
    EXPECT_FALSE(popup->ActiveSelf());
}

TEST_F(ProgressiveUpdaterTest, TemplatesAuthorTheUpdaterAndItsListeners) {
    KestinCommon::RegisterCommonComponents(engine::ComponentRegistry::Global());
    auto tpl = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
        "name": "Fader",
        "components": [
          {"type": "ProgressiveUpdater", "Duration": 0.2, "InitProgressValue": 0.5},
          {"type": "UpdateNode", "PositionEnd": [10, 0, 0],
           "PositionCurve": {"keys": [{"time": 0, "value": 0, "outTangent": 1},
                                      {"time": 1, "value": 1, "inTangent": 1}]}}
        ]})"),
                                               "Fader");
    SceneObject* made =
        engine::TryInstantiate(*tpl, Scene(), nullptr, engine::ComponentRegistry::Global(), world.engine->Assets());
    ASSERT_TRUE(made);
    auto* u = made->GetComponent<ProgressiveUpdater>();
    ASSERT_TRUE(u);
    EXPECT_FLOAT_EQ(u->Duration, 0.2f);
    EXPECT_FLOAT_EQ(u->Progress(), 0.5f);
    Frames(1); // its first frame reports to the node
    // Tangents of 1 at both keys make the curve a straight line, so progress 0.5 gives half of the
    // end position: 10 * 0.5 = 5.
    EXPECT_NEAR(made->GetTransform().LocalPosition().x, 5, 1e-3);
}

} // namespace
