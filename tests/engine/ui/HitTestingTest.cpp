/*
 * Sends clicks, presses and drags into small canvases and checks which object takes them and which
 * handlers run. A click is settled in two stages: the topmost graphic that catches the pointer is
 * found first, then the nearest enabled button on it or above it in the hierarchy. The returned
 * object tells who took the click, and the counters passed to AddButton tell whether anything
 * happened. Several tests change the scene and click again without another frame, so hit testing
 * has to follow the current state and not the last drawn one.
 */
#include <functional>

#include "UiTestSupport.h"
#include "engine/ui/RectMask.h"

using namespace uitest;
using engine::Button;
using engine::Image;

namespace {

class HitTestingTest : public UiWorld {};

// A window with two buttons, a full-screen dimming image above everything on
// an overlay layer, and the second button lifted above the dimming.
TEST_F(HitTestingTest, OnlyTheLiftedControlGetsThroughAFullScreenOverlay) {
    int aClicks = 0, bClicks = 0;
    SceneObject* window = Layer("window", 10);
    Button* a = AddButton("a", {-150, 0}, {200, 100}, aClicks, window);
    Button* b = AddButton("b", {150, 0}, {200, 100}, bClicks, window);
    SceneObject* overlay = Layer("overlay", 100);
    Image* bg = AddImage("bg", {0, 0}, {0, 0}, Color{1, 1, 1, 1.0f / 255}, overlay);
    // With the anchors spread over the whole parent, the size is an offset from the parent's size,
    // so {0, 0} makes the image fill the overlay.
    bg->GetTransform().SetAnchors({0, 0}, {1, 1});
    // The order must exceed the overlay's 100; the window's own order of 10 no longer counts for b
    // once it has its own layer.
    Lift(b->GetGameObject(), 101);
    Frame();

    // The overlay image catches the pointer but has no button on it or above it, so the click ends
    // with no taker and does not carry on down to a.
    EXPECT_EQ(ui.Input().ClickCentre(a->GetGameObject()), nullptr);
    EXPECT_EQ(ui.Input().ClickCentre(b->GetGameObject()), b->GetGameObject());
    EXPECT_EQ(ClickName({0, 500}), "") << "the dimming image takes taps on empty space too";
    EXPECT_EQ(aClicks, 0);
    EXPECT_EQ(bClicks, 1);

    // Drawn the same way: a under the dimming, b above it.
    const auto& items = ui.LastDrawList().items;
    ASSERT_EQ(items.size(), 3u);
    // The buttons are told apart by their centres, at x = -150 for a and 150 for b. The image
    // between them is known by its alpha of 1/255, which is faint but not zero and so still drawn.
    EXPECT_EQ(items[0].transform.Apply({0, 0}).x, -150);
    EXPECT_EQ(items[1].color.a, 1.0f / 255);
    EXPECT_EQ(items[2].transform.Apply({0, 0}).x, 150);

    // Unlit again (layer and hit-tester removed), b is as covered as a.
    for (auto* c : b->GetGameObject()->GetComponents<engine::UILayer>()) scene().Destroy(c);
    scene().Destroy(b->GetGameObject()->GetComponent<engine::HitTester>());
    // No frame has run since the Destroy calls, so the removed layer and hit tester must already
    // count as gone.
    EXPECT_EQ(ui.Input().ClickCentre(b->GetGameObject()), nullptr);
    // Hiding the overlay uncovers a at once. The counts that follow show that just this one click
    // reached it and that b got no second one.
    overlay->SetActive(false);
    EXPECT_EQ(ui.Input().ClickCentre(a->GetGameObject()), a->GetGameObject());
    EXPECT_EQ(aClicks, 1);
    EXPECT_EQ(bClicks, 1);
}

TEST_F(HitTestingTest, ALiftedControlWithoutItsOwnHitTesterCannotBeClicked) {
    int clicks = 0;
    Button* b = AddButton("b", {0, 0}, {200, 100}, clicks);
    SceneObject* overlay = Layer("overlay", 100);
    AddImage("bg", {0, 0}, {720, 1280}, Color::White(), overlay);
    // The layer puts b above the overlay for drawing, but without a hit tester that layer takes no
    // part in catching the pointer.
    Lift(b->GetGameObject(), 101, /*hitTester=*/false);
    Frame();
    // It draws on top, but its graphics now belong to a layer that catches nothing.
    EXPECT_EQ(ui.LastDrawList().items.back().rect.size.x, 200);
    // The search passes over b's layer and goes on to the next one down, so the pointer catches a
    // graphic that is drawn underneath.
    EXPECT_EQ(HitName({0, 0}), "bg");
    EXPECT_EQ(ui.Input().ClickCentre(b->GetGameObject()), nullptr);
    EXPECT_EQ(clicks, 0);
}

// A cover over a button either lets the click through to it or takes it.
struct CoverCase {
    const char* name;
    // Runs after the button and the larger cover on top of it exist, and before the frame.
    std::function<void(Image& cover, UiWorld& world)> arrange;
    bool blocks;
};

class HitCoverTest : public HitTestingTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(HitCoverTest, CoverLetsTheClickThroughUnlessItCatchesThePointer) {
    int clicks = 0;
    Button* button = AddButton("button", {0, 0}, {200, 200}, clicks);
    Image* cover = AddImage("cover", {0, 0}, {400, 400});
    GetParam().arrange(*cover, *this);
    Frame();
    SceneObject* clicked = ui.Input().ClickCentre(button->GetGameObject());
    // A blocked click may return null or some other object, so the check asks just whether the
    // button took it.
    EXPECT_EQ(clicked == button->GetGameObject(), !GetParam().blocks);
    EXPECT_EQ(clicks, GetParam().blocks ? 0 : 1);
}

// The visible and the fully transparent cover are the two that block. Zero alpha keeps an image
// out of the draw list, yet it still catches the pointer; to let clicks through, the raycast
// target flag has to be cleared.
INSTANTIATE_TEST_SUITE_P(
    Covers, HitCoverTest,
    ::testing::Values(CoverCase{"Visible", [](Image&, UiWorld&) {}, true},
                      CoverCase{"Transparent", [](Image& c, UiWorld&) { c.SetColor(Color::Clear()); }, true},
                      CoverCase{"Inactive", [](Image& c, UiWorld&) { c.GetGameObject()->SetActive(false); }, false},
                      CoverCase{"InactiveParent",
                                [](Image& c, UiWorld& w) {
                                    SceneObject* holder = w.scene().CreateObject("holder", w.canvas);
                                    // The holder spans the canvas, so the cover still lies over
                                    // the button after the move and the inactive parent is what
                                    // lets the click through.
                                    holder->GetTransform().SetAnchors({0, 0}, {1, 1});
                                    holder->GetTransform().SetSizeDelta({0, 0});
                                    c.GetGameObject()->SetParent(holder, false);
                                    holder->SetActive(false);
                                },
                                false},
                      CoverCase{"NotARaycastTarget", [](Image& c, UiWorld&) { c.SetRaycastTarget(false); }, false},
                      CoverCase{"GraphicDisabled", [](Image& c, UiWorld&) { c.SetEnabled(false); }, false},
                      CoverCase{"DestroyedThisFrame", [](Image& c, UiWorld& w) { w.scene().Destroy(&c); }, false},
                      CoverCase{"OnALayerWithoutHitTester",
                                [](Image& c, UiWorld&) {
                                    auto* layer = c.GetGameObject()->AddComponent<engine::UILayer>();
                                    // Order 5 keeps the cover drawn above the button, so it is the
                                    // missing hit tester and not the depth that frees the click.
                                    layer->overrideSorting = true;
                                    layer->sortingOrder = 5;
                                },
                                false},
                      CoverCase{"BelowTheButton", [](Image& c, UiWorld&) { c.GetGameObject()->SetAsFirstSibling(); },
                                false},
                      CoverCase{"OutsideItsMask",
                                [](Image& c, UiWorld& w) {
                                    // The cover sits in a masked corner far from the button.
                                    SceneObject* masked = w.scene().CreateObject("masked", w.canvas);
                                    masked->GetTransform().SetAnchoredPosition({300, 500});
                                    masked->GetTransform().SetSizeDelta({50, 50});
                                    masked->AddComponent<engine::RectMask>();
                                    c.GetGameObject()->SetParent(masked, false);
                                    // The offset cancels the parent's (300, 500), which puts the
                                    // cover back over the button at (0, 0). The mask reaches just
                                    // from 275 to 325 and from 475 to 525, so the cover does lie
                                    // under the pointer but is masked away there.
                                    c.GetTransform().SetAnchoredPosition({-300, -500});
                                },
                                false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HitTestingTest, NonInteractableButtonTakesTheClickAndDoesNothing) {
    int below = 0, top = 0, parent = 0;
    AddButton("below", {0, 0}, {300, 300}, below);
    Button* dead = AddButton("dead", {0, 0}, {200, 200}, top);
    dead->SetInteractable(false);
    Frame();
    // The disabled button is still reported as the taker, although its handler does not run;
    // callers cannot read a returned object as proof of an action.
    EXPECT_EQ(ClickName({0, 0}), "dead");
    EXPECT_EQ(top, 0);
    EXPECT_EQ(below, 0) << "the click does not fall through to the button below";
    // The point (120, 120) is beyond the 100-unit half size of "dead" and within the 150 of
    // "below".
    EXPECT_EQ(ClickName({120, 120}), "below") << "outside it the button below works";
    EXPECT_EQ(below, 1);

    // Nor does it bubble up to a button it sits in.
    Button* outer = AddButton("outer", {0, -400}, {400, 300}, parent);
    int innerClicks = 0;
    Button* inner = AddButton("inner", {0, 0}, {100, 100}, innerClicks, outer->GetGameObject());
    inner->SetInteractable(false);
    Frame();
    EXPECT_EQ(ClickName({0, -400}), "inner");
    // The counts never go down, so a sum of zero means that neither handler ran.
    EXPECT_EQ(parent + innerClicks, 0);
    Image* innerImage = inner->GetGameObject()->GetComponent<Image>();
    ASSERT_NE(innerImage, nullptr);
    EXPECT_EQ(innerImage->Tint(), inner->disabledColor);

    inner->SetInteractable(true);
    // The same point now works without a new frame, and the click stops at the inner button: the
    // parent's count stays at 0.
    EXPECT_EQ(ClickName({0, -400}), "inner");
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(parent, 0);
}

TEST_F(HitTestingTest, ClickGoesToTheNearestButtonAtOrAboveTheHitGraphic) {
    int outer = 0, inner = 0;
    Button* panel = AddButton("panel", {0, 0}, {500, 500}, outer);
    SceneObject* plain = Node("plain", {100, 100}, {200, 200}, panel->GetGameObject());
    Image* icon = AddImage("icon", {0, 0}, {50, 50}, Color::White(), plain);
    Button* disabledComponent = icon->GetGameObject()->AddComponent<Button>();
    disabledComponent->onClick.Connect([&inner] { ++inner; }).Detach();
    // A disabled component is skipped and the search goes on upwards, whereas a button that is
    // enabled but not interactable, as in the test before, stops the search and swallows the
    // click.
    disabledComponent->SetEnabled(false);
    Frame();
    // The icon's own button is switched off, the plain node has none: the panel gets it.
    EXPECT_EQ(ClickName({100, 100}), "panel");
    disabledComponent->SetEnabled(true);
    EXPECT_EQ(ClickName({100, 100}), "icon");
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

TEST_F(HitTestingTest, HitsFollowRotationAndScale) {
    Image* diamond = AddImage("diamond", {0, 0}, {100, 100});
    diamond->GetTransform().SetLocalRotation(45);
    Image* wide = AddImage("wide", {0, 400}, {100, 100});
    wide->GetTransform().SetLocalScale({3, 1, 1});
    Frame();
    // Half the diagonal of a 100-unit square is about 70.7, so 65 along the axis is still inside.
    EXPECT_EQ(HitName({0, 65}), "diamond") << "a corner of the rotated square";
    // A point is inside the diamond while |x| + |y| stays within 70.7; here the sum is 90.
    EXPECT_EQ(HitName({45, 45}), "") << "inside the unrotated square, outside the diamond";
    // Scaling x by 3 stretches the half width from 50 to 150, so x = 140 hits. The height is
    // unscaled and ends at y = 450, which is why 460 misses below.
    EXPECT_EQ(HitName({140, 400}), "wide");
    EXPECT_EQ(HitName({140, 460}), "");
}

TEST_F(HitTestingTest, ReleasingElsewhereIsNoClickAndThePressedTintComesAndGoes) {
    int clicks = 0, otherClicks = 0;
    Button* button = AddButton("button", {0, 0}, {200, 200}, clicks);
    AddButton("other", {0, 400}, {200, 200}, otherClicks);
    Image* image = button->GetGameObject()->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    Frame();

    auto& input = ui.Input();
    // The direct pointer calls act at once, so the tint can be read after each without a frame.
    input.PointerDown({0, 0});
    EXPECT_EQ(image->Tint(), button->pressedColor);
    EXPECT_EQ(image->GetColor(), Color::White()) << "the tint never touches the colour";
    input.PointerMove({300, 0});
    EXPECT_EQ(image->Tint(), Color::White()) << "dragged off";
    // The press is remembered while the pointer is away, so coming back shows the pressed tint
    // again without a new press.
    input.PointerMove({10, 10});
    EXPECT_EQ(image->Tint(), button->pressedColor) << "back on";
    // This point is the centre of "other", so the release does land on a button, just not on the
    // one that was pressed.
    input.PointerUp({0, 400});
    EXPECT_EQ(image->Tint(), Color::White());
    EXPECT_EQ(clicks + otherClicks, 0) << "down on one button and up on another clicks neither";

    input.PointerDown({0, 0});
    // A release need not be where the press was: (50, -50) is still within the button's half size
    // of 100, so this is a click.
    input.PointerUp({50, -50});
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestingTest, PostedEventsWaitForTheInputStep) {
    int clicks = 0;
    AddButton("button", {0, 0}, {200, 200}, clicks);
    Frame();
    engine::InputEvent down{engine::InputEvent::Type::PointerDown, {0, 0}, {}, {}, engine::Key::Enter};
    engine::InputEvent up = down;
    up.type = engine::InputEvent::Type::PointerUp;
    ui.Input().Post(down);
    // The two events form a click only in this order, so the queue has to keep them as posted.
    // Until the next frame nothing is handled, as the zero count below shows.
    ui.Input().Post(up);
    EXPECT_EQ(clicks, 0);
    Frame();
    EXPECT_EQ(clicks, 1);
    Frame();
    EXPECT_EQ(clicks, 1) << "each event is handled once";
}

TEST_F(HitTestingTest, AClickHandlerMayDestroyWhatWasClicked) {
    int clicks = 0;
    Button* button = AddButton("button", {0, 0}, {200, 200}, clicks);
    // AddButton has already connected the counting handler, and this second one destroys the
    // button while its own onClick is still being invoked. The signal and the click code must get
    // through the rest of the call without the object.
    button->onClick.Connect([&] { scene().DestroyImmediate(button->GetGameObject()); }).Detach();
    Frame();
    // The pointer is compared with null and nothing more, because the object it refers to has
    // already been destroyed and must not be read.
    EXPECT_NE(ui.Input().Click({0, 0}), nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ClickName({0, 0}), "");
    Frame();
    EXPECT_TRUE(ui.LastDrawList().items.empty());
}

} // namespace
