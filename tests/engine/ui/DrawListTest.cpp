/*
 * Builds small canvases, steps frames and inspects the draw list that results: which graphics
 * yield an item, and what position, colour, fill, text runs and clip that item carries. The tests
 * arrange nodes through the fixture's helpers first, step, and then read LastDrawList(), so a
 * change made after the step is not in the list they look at. Where it matters, the same layout is
 * also probed with the pointer, because masks must treat drawing and hits alike.
 */
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "engine/assets/FieldBinder.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectMask.h"

using namespace uitest;
using engine::DrawItem;
using engine::Image;

namespace {

class DrawListTest : public UiWorld {};

TEST_F(DrawListTest, ItemsAreInCanvasUnitsWithTheOriginAtTheCentre) {
    SceneObject* panel = Node("panel", {100, 50}, {300, 200});
    Image* corner = AddImage("corner", {0, 0}, {40, 40}, Color{1, 0, 0, 1}, panel);
    // Anchored to the panel's top-right corner, pivot at its own top right.
    corner->GetTransform().SetAnchors({1, 1}, {1, 1});
    // The panel is centred on (100, 50) and measures 300 by 200, so its top-right corner is at
    // (100 + 150, 50 + 100) = (250, 150). With the pivot there, the 40-unit square reaches left
    // and down to (210, 110).
    corner->GetTransform().SetPivot({1, 1});
    Frame();
    const auto& list = ui.LastDrawList();
    EXPECT_EQ(list.canvasSize, (Vec2{720, 1280}));
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::Quad);
    EXPECT_EQ(item.color, (Color{1, 0, 0, 1}));
    // The item's rect is local to its transform, so corners have to go through Apply before they
    // can be compared in canvas units.
    EXPECT_EQ(item.transform.Apply(item.rect.Max()), (Vec2{250, 150}));
    EXPECT_EQ(item.transform.Apply(item.rect.min), (Vec2{210, 110}));
}

TEST_F(DrawListTest, OnlyLiveVisibleGraphicsDraw) {
    AddImage("shown", {0, 0}, {10, 10});
    // From here on, the images each fail to draw for a different reason, while "shown" stays the
    // one valid item. A count above one means that one of those reasons was ignored.
    AddImage("hidden", {0, 0}, {10, 10})->GetGameObject()->SetActive(false);
    AddImage("off", {0, 0}, {10, 10})->SetEnabled(false);
    AddImage("clear", {0, 0}, {10, 10}, Color{1, 1, 1, 0});
    AddImage("emptyFill", {0, 0}, {10, 10})->SetType(engine::ImageType::Filled);
    scene().Find("emptyFill")->GetComponent<Image>()->SetFillAmount(0);
    SceneObject* gone = AddImage("gone", {0, 0}, {10, 10})->GetGameObject();
    scene().Destroy(gone);
    SceneObject* inactiveCanvas = scene().CreateObject("Other");
    inactiveCanvas->AddComponent<engine::Canvas>();
    AddImage("onInactiveCanvas", {0, 0}, {10, 10}, Color::White(), inactiveCanvas);
    inactiveCanvas->SetActive(false);
    engine.Step(frame);
    // The count is taken on the first step after Destroy and again a frame later, so the destroyed
    // image must be missing at once and stay missing.
    ASSERT_EQ(ui.LastDrawList().items.size(), 1u);
    Frame();
    EXPECT_EQ(ui.LastDrawList().items.size(), 1u);
}

// An amount to put in and the amount to read back once it is held to 0..1.
struct FillCase {
    float set;
    float expected;
};

class FillAmountTest : public DrawListTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillAmountTest, IsClampedToZeroOne) {
    Image* image = AddImage("bar", {0, 0}, {200, 20});
    image->SetType(engine::ImageType::Filled);
    image->SetFillMethod(engine::FillMethod::Radial360);
    // The method, origin and direction are read back from the draw item further down, which shows
    // that the item carries the whole fill and not just its amount.
    image->SetFillOrigin(2);
    image->SetFillClockwise(false);
    image->SetFillAmount(GetParam().set);
    EXPECT_EQ(image->FillAmount(), GetParam().expected);

    // Authored values are held to the same range.
    nlohmann::ordered_json json = {{"fillAmount", GetParam().set}};
    // JSON has no NaN, so that case is loaded as null. The value is not compared right after
    // loading, but the draw check below still expects an empty fill for it. Infinity stays a
    // number in the in-memory JSON value and can be loaded as it is.
    if (std::isnan(GetParam().set)) json["fillAmount"] = nullptr;
    engine::FieldBinder binder(json);
    image->Fields(binder);
    if (!std::isnan(GetParam().set)) {
        EXPECT_EQ(image->FillAmount(), GetParam().expected);
    }

    Frame();
    const auto& items = ui.LastDrawList().items;
    // The cases -0.5, 0 and NaN end here. The list is empty for them, so the test must return
    // before it indexes items[0].
    if (GetParam().expected == 0) {
        EXPECT_TRUE(items.empty()) << "an empty fill draws nothing";
        return;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].fill.filled);
    EXPECT_EQ(items[0].fill.method, engine::FillMethod::Radial360);
    EXPECT_EQ(items[0].fill.origin, 2);
    EXPECT_FALSE(items[0].fill.clockwise);
    EXPECT_EQ(items[0].fill.amount, GetParam().expected);
}

// The cases lie inside the range, on both ends and beyond both: 1.7 comes down to 1 and -0.5 comes
// up to 0. NaN needs its own case because it compares false with everything, so a plain min/max
// clamp can let it through.
INSTANTIATE_TEST_SUITE_P(Amounts, FillAmountTest,
                         ::testing::Values(FillCase{0.25f, 0.25f}, FillCase{1, 1}, FillCase{1.7f, 1},
                                           FillCase{-0.5f, 0}, FillCase{0, 0},
                                           FillCase{std::numeric_limits<float>::quiet_NaN(), 0},
                                           FillCase{std::numeric_limits<float>::infinity(), 1}));

TEST_F(DrawListTest, PreserveAspectShrinksTheRectAroundThePivot) {
    auto picture = std::make_shared<engine::Picture>();
    picture->width = 100;
    picture->height = 50;
    Image* image = AddImage("logo", {0, 0}, {400, 400});
    image->SetPicture(picture);
    image->SetPreserveAspect(true);
    Frame();
    ASSERT_EQ(ui.LastDrawList().items.size(), 1u);
    const DrawItem& item = ui.LastDrawList().items[0];
    EXPECT_EQ(item.picture.get(), picture.get());
    // The picture is 100 by 50 and the box 400 by 400. The scale that fits is the smaller of
    // 400/100 = 4 and 400/50 = 8, giving 400 by 200, and centring that on the pivot puts the
    // minimum at (-200, -100).
    EXPECT_EQ(item.rect.size, (Vec2{400, 200}));
    EXPECT_EQ(item.rect.min, (Vec2{-200, -100}));

    // This resizes the transform itself to the picture's pixels, unlike the aspect fit, which
    // changes just the drawn rect. No frame is needed before the new size can be read.
    image->SetNativeSize();
    EXPECT_EQ(image->GetTransform().Size(), (Vec2{100, 50}));
}

TEST_F(DrawListTest, TextItemsCarryRunsAndSettings) {
    auto* text = Node("label", {0, 0}, {300, 60})->AddComponent<engine::Text>();
    text->SetText("Win <color=#ffcc00>$5</color> now");
    text->SetFontSize(30);
    text->SetAlignment(engine::TextAlign::MiddleCenter);
    text->SetWrap(false);
    text->SetColor({1, 1, 1, 0.5f});
    // No text is ever set on this one, so it must add no item to the list.
    auto* empty = Node("empty", {0, 0}, {300, 60})->AddComponent<engine::Text>();
    (void)empty;
    Frame();
    ASSERT_EQ(ui.LastDrawList().items.size(), 1u) << "an empty text draws nothing";
    const DrawItem& item = ui.LastDrawList().items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::Text);
    EXPECT_EQ(item.fontSize, 30);
    EXPECT_EQ(item.align, engine::TextAlign::MiddleCenter);
    EXPECT_FALSE(item.wrap);
    // The colour tag cuts the text into three runs, "Win ", "$5" and " now", and the tag itself is
    // not part of any run.
    ASSERT_EQ(item.runs.size(), 3u);
    EXPECT_EQ(item.runs[1].text, "$5");
    // The tag gives no alpha, so the run takes the 0.5 of the text's own colour. A faded label
    // therefore fades its coloured parts too.
    EXPECT_EQ(item.runs[1].color.a, 0.5f);
    EXPECT_EQ(item.runs[2].color, (Color{1, 1, 1, 0.5f}));
}

TEST_F(DrawListTest, AMaskClipsWhatItCoversAndDropsWhatLiesWhollyOutsideIt) {
    SceneObject* view = Node("view", {0, 0}, {200, 200});
    view->AddComponent<engine::RectMask>();
    AddImage("inside", {0, 0}, {50, 50}, Color::White(), view);
    // The mask spans -100 to 100 on both axes. This image spans x from 75 to 125, so it is half
    // covered, while "outside" starts at y = 275 and misses the mask entirely. "unmasked" has the
    // same position but is not a child of the mask, so it draws.
    AddImage("straddling", {100, 0}, {50, 50}, Color::White(), view);
    AddImage("outside", {0, 300}, {50, 50}, Color::White(), view);
    AddImage("unmasked", {0, 300}, {50, 50});
    Frame();
    const auto& items = ui.LastDrawList().items;
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(items[i].clipped);
        // The clip is the full mask rect even for the image that lies wholly inside it; it is not
        // cut down to the item's own bounds.
        EXPECT_EQ(items[i].clip.min, (Vec2{-100, -100}));
        EXPECT_EQ(items[i].clip.size, (Vec2{200, 200}));
    }
    EXPECT_FALSE(items[2].clipped);
    EXPECT_EQ(HitName({110, 0}), "") << "the part of it outside the mask does not catch the pointer";
    EXPECT_EQ(HitName({90, 0}), "straddling");
}

TEST_F(DrawListTest, AFadeTweenDrivesTheDrawnColour) {
    Image* image = AddImage("img", {0, 0}, {10, 10}, Color{1, 0, 0, 1});
    engine::Tween::DOFade(image, 0.25f, 0.5f);
    // The frames must outlast the half-second tween, since both checks expect its end value and
    // not one on the way.
    Frame(31);
    EXPECT_FLOAT_EQ(image->GetColor().a, 0.25f);
    ASSERT_EQ(ui.LastDrawList().items.size(), 1u);
    EXPECT_FLOAT_EQ(ui.LastDrawList().items[0].color.a, 0.25f);
}

TEST_F(DrawListTest, TheListIsOfferedAtTheEndOfTheDrawStep) {
    AddImage("a", {0, 0}, {10, 10});
    std::size_t seen = 0;
    // The count comes from the list handed to the handler, so a signal sent before the list was
    // filled would leave it at 0.
    ui.drawListReady.Connect([&](const engine::DrawList& list) { seen = list.items.size(); }).Detach();
    Frame();
    EXPECT_EQ(seen, 1u);
}

} // namespace
