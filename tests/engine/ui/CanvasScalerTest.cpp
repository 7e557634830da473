/*
 * Checks how the size of the UI canvas follows the size of the screen, and how points are
 * converted between the two. The reference is 720 × 1280, and the canvas is the screen size
 * divided by one scale, which CanvasScaler picks by match or by expand. Canvas coordinates have
 * their origin in the centre with y pointing up, while screen coordinates start at the top left
 * with y pointing down.
 */
#include <cmath>

#include "UiTestSupport.h"
#include "engine/ui/CanvasViewport.h"

using namespace uitest;

namespace {

// A screen, a match value and the canvas expected for them. For 720 × 1560 the ratios to the
// reference are 1 and 1.21875. Match 0 takes the first and keeps the width at 720, while match 1
// takes the second and keeps the height at 1280, leaving a width of about 591. The row with match
// 3 lies outside the range from 0 to 1, and as both its ratios are 2 it must still give 720 ×
// 1280.
struct ScalerCase {
    Vec2 screen;
    float match;
    Vec2 canvas;
};

class CanvasScalerTest : public UiWorld, public ::testing::WithParamInterface<ScalerCase> {};

TEST_P(CanvasScalerTest, CanvasIsTheScreenOverTheBlendedScale) {
    auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
    scaler->matchWidthOrHeight = GetParam().match;
    ui.SetScreenSize(GetParam().screen);
    // The node has no size of its own. Anchored from corner to corner, it takes its size from the
    // canvas alone.
    SceneObject* full = Node("full", {0, 0}, {0, 0});
    full->GetTransform().SetAnchors({0, 0}, {1, 1});
    Frame();
    Vec2 size = canvas->GetTransform().Size();
    EXPECT_NEAR(size.x, GetParam().canvas.x, 0.05f);
    EXPECT_NEAR(size.y, GetParam().canvas.y, 0.05f);
    // The system, the draw list and the canvas transform each report the size, and the three have
    // to agree after a frame.
    EXPECT_EQ(ui.CanvasSize(), size);
    EXPECT_EQ(ui.LastDrawList().canvasSize, size);
    EXPECT_EQ(full->GetTransform().Size(), size) << "stretched children follow the canvas";
    EXPECT_EQ(canvas->GetTransform().Position().xy(), (Vec2{0, 0}));
}

// 720 × 1280 reference. Match 0.5 blends the log scales: scale = sqrt(sw × sh).
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScalerTest,
    ::testing::Values(ScalerCase{{720, 1280}, 0, {720, 1280}}, ScalerCase{{720, 1280}, 1, {720, 1280}},
                      ScalerCase{{1080, 1920}, 0.5f, {720, 1280}}, ScalerCase{{720, 1560}, 0, {720, 1560}},
                      ScalerCase{{720, 1560}, 1, {720 / 1.21875f, 1280}},
                      ScalerCase{{720, 1560}, 0.5f, {720 / std::sqrt(1.21875f), 1560 / std::sqrt(1.21875f)}},
                      ScalerCase{{1920, 1080}, 0, {720, 405}}, ScalerCase{{1920, 1080}, 1, {1920 / 0.84375f, 1280}},
                      ScalerCase{{1920, 1080},
                                 0.5f,
                                 {1920 / std::sqrt(2.6666667f * 0.84375f), 1080 / std::sqrt(2.6666667f * 0.84375f)}},
                      ScalerCase{{1440, 2560}, 3, {720, 1280}}));

TEST(CanvasViewportTest, ScreenAndCanvasMapBothWaysWithBars) {
    // A wide window shows the portrait canvas with bars left and right.
    engine::CanvasViewport view{{1000, 640}, {720, 1280}};
    // The smaller of the ratios 1000 / 720 and 640 / 1280 wins, so the whole canvas fits. At 0.5
    // it is 360 pixels wide, which leaves (1000 - 360) / 2 = 320 for the bar on each side.
    EXPECT_FLOAT_EQ(view.Scale(), 0.5f);
    EXPECT_EQ(view.Offset(), (Vec2{320, 0}));
    EXPECT_EQ(view.ScreenToCanvas({500, 320}), (Vec2{0, 0}));
    EXPECT_EQ(view.ScreenToCanvas({320, 0}), (Vec2{-360, 640})) << "top-left corner of the canvas";
    EXPECT_EQ(view.ScreenToCanvas({680, 640}), (Vec2{360, -640}));
    // Goes to the screen and back for the centre, a point inside and a corner. A slip in the
    // scale, the offset or the turned y axis of just one direction would not cancel out.
    for (Vec2 p : {Vec2{0, 0}, Vec2{123, -456}, Vec2{-360, 640}}) {
        Vec2 back = view.ScreenToCanvas(view.CanvasToScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
}

class ScreenPixelsTest : public UiWorld {};

TEST_F(ScreenPixelsTest, WithoutAScalerTheCanvasIsTheScreenInPixels) {
    // The fixture's canvas comes with a scaler, so it is taken off here. The size is checked only
    // after the next Frame.
    scene().Destroy(canvas->GetComponent<engine::CanvasScaler>());
    ui.SetScreenSize({800, 600});
    Frame();
    EXPECT_EQ(ui.CanvasSize(), (Vec2{800, 600}));
    // A click from the platform arrives in screen pixels and is converted once.
    int clicks = 0;
    // The button is 100 × 100 around (-350, 250), so it fills the top left corner of an 800 × 600
    // canvas.
    AddButton("corner", {-350, 250}, {100, 100}, clicks);
    Frame();
    // The screen point (50, 50) is 350 left of the centre at 400 and 250 above the one at 300.
    // That is the middle of the button, so the click counts once.
    Vec2 p = ui.ScreenToCanvas({50, 50}, ui.ScreenSize());
    EXPECT_EQ(p, (Vec2{-350, 250}));
    ui.Input().Click(p);
    EXPECT_EQ(clicks, 1);
}

// Expand keeps the whole reference on screen: the canvas only ever grows
// past 720 × 1280, in the direction the screen is longer.
TEST_F(ScreenPixelsTest, ExpandKeepsTheWholeReferenceVisible) {
    SceneObject* root = scene().CreateObject("Expanded");
    root->AddComponent<engine::Canvas>();
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->expand = true;
    struct Case {
        Vec2 screen;
        Vec2 canvas;
    };
    // Expand uses the smaller of the two ratios. For 800 × 800 they are 1.11 and 0.625, so the
    // canvas is 800 / 0.625 = 1280 both ways. For 500 × 1000 the width has the smaller ratio, so
    // the width stays 720 and the height grows to 1440.
    for (Case c : {Case{{720, 1280}, {720, 1280}}, Case{{800, 800}, {1280, 1280}}, Case{{1280, 720}, {2275.56f, 1280}},
                   Case{{500, 1000}, {720, 1440}}, Case{{1080, 1920}, {720, 1280}}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        // Asked for directly, so no frame has to run and the screen size of the fixture plays no
        // part.
        Vec2 size = scaler->CanvasSizeFor(c.screen);
        EXPECT_NEAR(size.x, c.canvas.x, 0.05f);
        EXPECT_NEAR(size.y, c.canvas.y, 0.05f);
    }
}

} // namespace
