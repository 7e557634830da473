/*
 * Runs the guide against a real engine world: three buttons and the shipped overlay template are
 * built, then pointer clicks and elapsed time show what the guide lets through. Begin lights one
 * control at once and brings the hand to it about half a second later, and Close undoes both.
 * GuideManager and PlayerMananger are singletons that outlive a test, so the fixture's constructor
 * points them at the new world and overlay before a test body runs. Waiting is done by stepping
 * the world with Seconds and Frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"
#include "engine/ui/UISystem.h"
#include "game/core/PlayerMananger.h"
#include "game/ui/GuideManager.h"
#include "support/TestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec2;

// A screen of three buttons in a window layer under the shipped overlay.
class GuideManagerTest : public ::testing::Test {
public:
    GuideManagerTest() {
        // The record file is kept under this world's own data folder, so a step saved by one test
        // is not read by the next.
        PlayerMananger::Instance().Init(world.data.path.string());
        engine::Scene& scene = Scene();
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::HitTester>();
        window = Rect("Window", canvas, {0, 0}, {0, 0});
        // Rect has just anchored the window to the canvas centre. Stretched anchors with a size
        // delta of zero make it fill the canvas instead.
        window->GetTransform().SetAnchors({0, 0}, {1, 1});
        auto* layer = window->AddComponent<engine::UILayer>();
        layer->overrideSorting = true;
        layer->sortingOrder = 20;
        window->AddComponent<engine::HitTester>();
        // The centres are at least 300 units apart vertically and a button is 100 high, so no two
        // overlap and a click on one centre can reach only that button.
        for (auto [name, pos] : {std::pair{"checkDayBtn", Vec2{0, 300}}, std::pair{"tapBtn", Vec2{0, -300}},
                                 std::pair{"cashOutBtn", Vec2{250, 0}}})
            AddButton(name, pos);

        auto asset = world.engine->Assets().Load<engine::TemplateAsset>("templates/GuideOverlay");
        overlay =
            engine::Instantiate(*asset, scene, canvas, engine::ComponentRegistry::Global(), world.engine->Assets());
        guide().Init(overlay->GetComponent<engine::UILayer>());
        world.Frames(1);
    }

    engine::Scene& Scene() { return world.engine->GetScene(); }
    static GuideManager& guide() { return GuideManager::Instance(); }
    SceneObject* Rect(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size) {
        SceneObject* o = Scene().CreateObject(name, parent);
        auto& t = o->GetTransform();
        t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        t.SetAnchoredPosition(pos);
        t.SetSizeDelta(size);
        return o;
    }
    void AddButton(const std::string& name, Vec2 pos) {
        SceneObject* o = Rect(name, window, pos, {200, 100});
        o->AddComponent<engine::Image>();
        // The name is captured by copy because the parameter refers to a temporary string that is
        // gone long before a click arrives.
        o->AddComponent<engine::Button>()->onClick.Connect([this, name] { clicked.push_back(name); }).Detach();
    }
    SceneObject* Control(const std::string& name) { return window->Find(name); }
    // A real pointer click on the control's centre; true when its button ran.
    bool ClickWorks(const std::string& name) {
        clicked.clear();
        engine::UISystem::Of(*world.engine).Input().ClickCentre(Control(name));
        // Comparing with a list of exactly one name also fails when another button ran or when one
        // click ran the handler twice.
        return clicked == std::vector<std::string>{name};
    }
    // -1 when the mask has no Image, which no alpha check accepts.
    float MaskAlpha() {
        auto* mask = overlay->Find("bg")->GetComponent<engine::Image>();
        return mask ? mask->GetColor().a : -1;
    }
    std::vector<std::string> VisibleTexts() {
        std::vector<std::string> out;
        for (const auto& child : overlay->Find("handle/info")->Children())
            if (child->ActiveSelf()) out.push_back(child->Name());
        return out;
    }

    testsupport::TestWorld world;
    // These pointers do not own anything; the objects live in the scene of the world declared
    // above.
    SceneObject* canvas = nullptr;
    SceneObject* window = nullptr;
    SceneObject* overlay = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(GuideManagerTest, OnlyTheLitControlTakesClicksUntilClose) {
    const std::vector<std::string> controls{"checkDayBtn", "tapBtn", "cashOutBtn"};
    EXPECT_FALSE(overlay->ActiveSelf());
    // This baseline proves that the buttons respond without the guide, so a click refused later is
    // the guide's doing.
    for (const auto& c : controls) EXPECT_TRUE(ClickWorks(c)) << c << " before the guide";

    guide().Begin(Control("checkDayBtn"), {230, -50});
    EXPECT_TRUE(GuideManager::guiding);
    // The two passes check the same rule before and after the hand arrives: at 0 s the mask is
    // still nearly clear, yet it must already block the other controls.
    for (double wait : {0.0, 1.0}) {
        SCOPED_TRACE(wait == 0 ? "during the first half second" : "after it");
        world.Seconds(wait);
        world.Frames(1);
        EXPECT_TRUE(ClickWorks("checkDayBtn"));
        EXPECT_FALSE(ClickWorks("tapBtn"));
        EXPECT_FALSE(ClickWorks("cashOutBtn"));
    }

    // Begin is called again with no Close between, so it has to take the light off the first
    // control itself.
    guide().Begin(Control("tapBtn"), {90, -100});
    world.Frames(1);
    EXPECT_FALSE(ClickWorks("checkDayBtn")) << "the light moves at once";
    EXPECT_TRUE(ClickWorks("tapBtn"));

    guide().Close();
    EXPECT_FALSE(GuideManager::guiding);
    EXPECT_FALSE(overlay->ActiveSelf());
    for (const auto& c : controls) EXPECT_TRUE(ClickWorks(c)) << c << " after Close";
    // The button had no layer or hit tester of its own. Those that lit it must go again, or it
    // would keep sorting apart from its window.
    EXPECT_EQ(Control("tapBtn")->GetComponent<engine::UILayer>(), nullptr);
    EXPECT_EQ(Control("tapBtn")->GetComponent<engine::HitTester>(), nullptr);
    // The hand is a child of the target while guiding, so Close has to bring it back to the
    // overlay for the next use.
    EXPECT_EQ(guide().Hand()->Parent(), overlay);
}

TEST_F(GuideManagerTest, MaskIsClearAndHandAwayForHalfASecondThenHandSitsAtTheOffset) {
    int begun = 0;
    SceneObject* target = Control("cashOutBtn");
    guide().Begin(target, {100, -100}, [&] { ++begun; });
    // The checks fall on both sides of the half second: 0.45 s is still inside the wait, and the
    // further 0.1 s makes 0.55 s, which is past it.
    world.Seconds(0.45);
    EXPECT_FLOAT_EQ(MaskAlpha(), 1.0f / 255);
    SceneObject* handAway = guide().Hand();
    ASSERT_NE(handAway, nullptr);
    EXPECT_EQ(handAway->Parent(), overlay);
    // During the wait the hand is parked far off the screen rather than taken out of the overlay.
    EXPECT_FLOAT_EQ(handAway->GetTransform().AnchoredPosition().x, -999999);
    EXPECT_EQ(begun, 0);

    world.Seconds(0.1);
    EXPECT_FLOAT_EQ(MaskAlpha(), 120.0f / 255);
    SceneObject* hand = guide().Hand();
    // Once it belongs to the target, the hand's anchored position is relative to it, which is why
    // the offset given to Begin can be compared directly.
    EXPECT_EQ(hand->Parent(), target);
    EXPECT_TRUE(hand->ActiveInHierarchy());
    EXPECT_FLOAT_EQ(hand->GetTransform().AnchoredPosition().x, 100);
    EXPECT_FLOAT_EQ(hand->GetTransform().AnchoredPosition().y, -100);
    world.Frames(1);
    // The offset places the hand's pivot, which its template puts at the wrist.
    Vec2 handPivot = hand->GetTransform().Position().xy();
    Vec2 targetCentre = engine::InputRouter::CentreOf(target);
    EXPECT_NEAR(handPivot.x - targetCentre.x, 100, 0.01);
    EXPECT_NEAR(handPivot.y - targetCentre.y, -100, 0.01);
    EXPECT_EQ(begun, 1);
    // The callback belongs to the hand's arrival and not to a frame, so two more seconds must not
    // repeat it.
    world.Seconds(2);
    EXPECT_EQ(begun, 1);
}

TEST_F(GuideManagerTest, DoGuideRunsTheStepAndShowsOnlyItsText) {
    std::vector<std::string> ran;
    guide().AddAcition(GuideState::checkday, [&] { ran.push_back("old"); });
    // A second action for the same step replaces the first; if both were kept, "old" would show up
    // in the list below.
    guide().AddAcition(GuideState::checkday, [&] {
        ran.push_back("checkday");
        guide().Begin(Control("checkDayBtn"), {230, -50});
    });
    guide().AddAcition(GuideState::end, [&] { ran.push_back("end"); });

    struct Case {
        GuideState step;
        std::vector<std::string> texts;
    };
    // The order matters: the end case also proves that the checkday text from the case before is
    // hidden again.
    for (const Case& c : {Case{GuideState::checkday, {"checkday"}}, Case{GuideState::end, {"end"}}}) {
        ran.clear();
        guide().DoGuide(c.step);
        EXPECT_EQ(ran, c.texts);
        EXPECT_EQ(VisibleTexts(), c.texts);
    }
    // No action for this step: nothing runs and the texts stay as they were.
    ran.clear();
    guide().DoGuide(GuideState::redeem);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(VisibleTexts(), std::vector<std::string>{"end"});
    guide().DoGuide(GuideState::none);
    EXPECT_TRUE(VisibleTexts().empty()) << "none has an empty action and no text";

    // No time has passed since the checkday action called Begin, so its wait is still pending
    // here. The later steps changed the texts but must not have cancelled the hand.
    world.Seconds(1);
    SceneObject* hand = guide().Hand();
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->ActiveInHierarchy());
}

TEST_F(GuideManagerTest, OnlyTheLatestBeginPlacesTheHand) {
    std::vector<std::string> begun;
    guide().Begin(Control("checkDayBtn"), {230, -50}, [&] { begun.push_back("first"); });
    // The first wait would end at 0.5 s and the second, begun at 0.3 s, ends at 0.8 s. The checks
    // at 0.6 s and 0.9 s therefore tell the two apart.
    world.Seconds(0.3);
    guide().Begin(Control("tapBtn"), {90, -100}, [&] { begun.push_back("second"); });
    world.Seconds(0.3);
    EXPECT_EQ(guide().Hand()->Parent(), overlay) << "the first wait no longer owns the hand";
    EXPECT_TRUE(begun.empty());
    world.Seconds(0.3);
    EXPECT_EQ(guide().Hand()->Parent(), Control("tapBtn"));
    EXPECT_EQ(begun, std::vector<std::string>{"second"});
    // Moving on to another target also removes the layer that lit the first one.
    EXPECT_EQ(Control("checkDayBtn")->GetComponent<engine::UILayer>(), nullptr);
}

TEST_F(GuideManagerTest, CloseDuringTheWaitKeepsTheHandAway) {
    int begun = 0;
    guide().Begin(Control("checkDayBtn"), {230, -50}, [&] { ++begun; });
    world.Seconds(0.2);
    int closed = 0;
    // Close comes 0.2 s into the wait. Its own callback must run once, while the one given to
    // Begin is dropped with the wait.
    guide().Close([&] { ++closed; });
    world.Seconds(1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(begun, 0);
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_EQ(guide().Hand()->Parent(), overlay);
    EXPECT_TRUE(ClickWorks("tapBtn"));
}

TEST_F(GuideManagerTest, CloseBeforeAnyBeginDoesNothing) {
    int closed = 0;
    guide().Close([&] { ++closed; });
    world.Frames(1);
    // With nothing to close, even the callback is left uncalled, so a caller cannot count on it to
    // continue.
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(GuideManager::guiding);
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_TRUE(ClickWorks("tapBtn"));
}

TEST_F(GuideManagerTest, ATargetWithItsOwnLayerGetsItsSortingBack) {
    SceneObject* target = Control("cashOutBtn");
    auto* own = target->AddComponent<engine::UILayer>();
    // The order 7 differs from the window's 20 and from the lit value, so a restored order cannot
    // be mistaken for one of them.
    own->sortingOrder = 7;
    target->AddComponent<engine::HitTester>();
    guide().Begin(target, {100, -100});
    EXPECT_TRUE(own->overrideSorting);
    auto* overlayLayer = overlay->GetComponent<engine::UILayer>();
    ASSERT_NE(overlayLayer, nullptr);
    // One above the overlay is what lifts the target over the mask, so it can still be clicked.
    EXPECT_EQ(own->sortingOrder, overlayLayer->sortingOrder + 1);
    world.Seconds(1);
    guide().Close();
    // The same pointer is expected: the target's own layer is changed and restored, not removed
    // and added anew.
    EXPECT_EQ(target->GetComponent<engine::UILayer>(), own);
    EXPECT_FALSE(own->overrideSorting);
    EXPECT_EQ(own->sortingOrder, 7);
    EXPECT_NE(target->GetComponent<engine::HitTester>(), nullptr);
}

TEST_F(GuideManagerTest, OverlayTemplateHasOneInstructionPerStep) {
    for (const char* step :
         {"checkday", "clickTree", "getMoney", "uplevelTree", "clickCashOut", "clickPCard", "redeem", "end"}) {
        SceneObject* text = overlay->Find(std::string("handle/info/") + step);
        ASSERT_NE(text, nullptr) << step;
        auto* words = text->GetComponent<engine::Text>();
        ASSERT_NE(words, nullptr) << step;
        EXPECT_FALSE(words->GetText().empty()) << step;
    }
    // The loop finds the eight names, and the count shows that no further child is there that
    // DoGuide would have to hide.
    EXPECT_EQ(overlay->Find("handle/info")->ChildCount(), 8u);
    auto* mask = overlay->Find("bg")->GetComponent<engine::Image>();
    ASSERT_NE(mask, nullptr);
    // The mask has to take pointer hits, since that is what keeps clicks from the controls beneath
    // it.
    EXPECT_TRUE(mask->RaycastTarget());
    auto* hand = overlay->Find("handle")->GetComponent<engine::Image>();
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(hand->GetPicture(), nullptr);
    EXPECT_GT(hand->GetPicture()->width, 0);
    // The hand sits over the lit control, so it must let hits pass or it could swallow the click
    // it asks for.
    EXPECT_FALSE(hand->RaycastTarget());
}

TEST_F(GuideManagerTest, SaveWritesTheStepToTheRecordFile) {
    guide().Save(GuideState::uplevelTree);
    EXPECT_EQ(guide().state(), GuideState::uplevelTree);
    // Reading the record again from the same folder makes the next check depend on the file and
    // not on what Save left in memory.
    PlayerMananger::Instance().Init(world.data.path.string()); // the next start
    EXPECT_EQ(guide().state(), GuideState::uplevelTree);
}

} // namespace
