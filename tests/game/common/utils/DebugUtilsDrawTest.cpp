/*
 * Checks which line items DebugUtils' rectangle and arrow calls leave on the DebugOverlay. Shapes
 * are asked for in world coordinates, a frame or an explicit pass is run, and the overlay's items
 * are then read and compared in pixels. The overlay has to exist before a shape is asked for, so
 * the drawing tests call Instance() first, while one test leaves that out on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/common/utils/DebugOverlay.h"
#include "game/common/utils/DebugUtils.h"
#include "game/common/utils/OverlayGraphic.h"
#include "support/TestWorld.h"

using KestinCommon::DebugOverlay;
using KestinCommon::DebugUtils;
using KestinCommon::OverlayGraphic;
using Item = KestinCommon::DebugOverlay::Item;

namespace {

class DebugUtilsDrawTest : public ::testing::Test {
protected:
    // Returns copies in drawing order, so a result stays valid after the overlay's items change in
    // a later frame.
    std::vector<Item> Lines() {
        std::vector<Item> out;
        for (const Item& item : DebugOverlay::Instance().Items())
            if (item.kind == Item::Kind::Line) out.push_back(item);
        return out;
    }
    static engine::Vec2 Px(float x, float y) { return OverlayGraphic::ToPixels({x, y}); }
    static void ExpectLine(const Item& line, engine::Vec2 from, engine::Vec2 to, engine::Color color) {
        EXPECT_NEAR(line.from.x, from.x, 1e-3f);
        EXPECT_NEAR(line.from.y, from.y, 1e-3f);
        EXPECT_NEAR(line.to.x, to.x, 1e-3f);
        EXPECT_NEAR(line.to.y, to.y, 1e-3f);
        EXPECT_EQ(line.color, color);
    }

    testsupport::TestWorld world;
};

TEST_F(DebugUtilsDrawTest, WithoutAnOverlayNothingIsDrawnNorAnOverlayMade) {
    DebugUtils::DrawRect({0, 0, 0}, {10, 10, 0}, engine::Color::White());
    DebugUtils::DrawArrow({0, 0, 0}, {10, 0, 0}, engine::Color::White());
    world.Frames(1);
    // Live() is used because it reports an overlay without making one; Instance() would create the
    // very thing that must be missing.
    EXPECT_EQ(DebugOverlay::Live(), nullptr);
}

// Top edge at pA's y, then right, bottom and left, in the overlay's pixels;
// shown in the frame it is asked in and gone from the next.
TEST_F(DebugUtilsDrawTest, ARectShowsOnTheOverlayForTheFrameItIsAskedFor) {
    // Called for its effect: from here on there is an overlay to draw on.
    DebugOverlay::Instance();
    const engine::Color red{1, 0, 0, 1};
    DebugUtils::DrawRect({-100, 200, 0}, {50, -30, 0}, red);
    world.Frames(1);
    std::vector<Item> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    ExpectLine(lines[0], Px(-100, 200), Px(50, 200), red);
    ExpectLine(lines[1], Px(50, 200), Px(50, -30), red);
    ExpectLine(lines[2], Px(50, -30), Px(-100, -30), red);
    ExpectLine(lines[3], Px(-100, -30), Px(-100, 200), red);

    world.Frames(1);
    EXPECT_TRUE(Lines().empty()) << "not asked again: not drawn again";
    // The count must stay at 4 in each round; lines left over from earlier frames would make it 8,
    // then 12.
    for (int frame = 0; frame < 3; ++frame) {
        DebugUtils::DrawRect({0, 0, 0}, {1, 1, 0}, red);
        world.Frames(1);
        EXPECT_EQ(Lines().size(), 4u) << "asked every frame: drawn once a frame, " << frame;
    }
}

TEST_F(DebugUtilsDrawTest, AnArrowIsAWhiteShaftAndAHeadInItsColour) {
    DebugOverlay::Instance();
    const engine::Color green{0, 1, 0, 1};
    // The second argument is a direction, not an end point: the tip is at (10 + 100, 20 + 0) =
    // (110, 20). 40 is the length of a head line and 30 its angle in degrees.
    DebugUtils::DrawArrow({10, 20, 0}, {100, 0, 0}, green, 40, 30);
    world.Frames(1);
    std::vector<Item> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    ExpectLine(lines[0], Px(10, 20), Px(110, 20), engine::Color::White());
    // About 34.64 back along the shaft and 20 to the side, so the head lines end near (75.36, 0)
    // and (75.36, 40).
    const float back = 40 * std::cos(30 * 0.017453292f), side = 40 * std::sin(30 * 0.017453292f);
    ExpectLine(lines[1], Px(110, 20), Px(110 - back, 20 - side), green);
    ExpectLine(lines[2], Px(110, 20), Px(110 - back, 20 + side), green);

    DebugUtils::DrawArrow({0, 0, 0}, {0, 0, 0}, green);
    world.Frames(1);
    // The shaft is still added, with both ends on the same point.
    EXPECT_EQ(Lines().size(), 1u) << "no direction: no head to turn";
}

TEST_F(DebugUtilsDrawTest, InsideADrawingPassShapesGoIntoThatPass) {
    DebugOverlay& overlay = DebugOverlay::Instance();
    engine::Connection drawer = overlay.AddDrawer([] {
        DebugUtils::DrawRect({0, 0, 0}, {5, 5, 0}, engine::Color::Black());
    });
    overlay.RunPass();
    EXPECT_EQ(Lines().size(), 4u);
    overlay.RunPass();
    // Still 4 and not 8: the second pass replaced the lines of the first.
    EXPECT_EQ(Lines().size(), 4u) << "the drawer asks each pass";
}

} // namespace
