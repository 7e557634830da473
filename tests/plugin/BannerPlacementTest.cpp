// The desktop plug-in's banner covers no control of the screens under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "plugin/BannerPlacement.h"
#include "plugin/UiAdOverlay.h"
#include "support/ScreenTour.h"

namespace {

using engine::RectArea;
using engine::SceneObject;
using engine::Vec2;
using zavrel::plugin::BannerSpot;
using zavrel::plugin::PlaceBanner;

// Strict comparisons, so boxes that only share an edge do not overlap: one ending at x = 100 is
// clear of one starting at 100.
bool Overlap(const RectArea& a, const RectArea& b) {
    return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
}

// Canvas units with the origin in the middle and y upwards: centre (0, -600) with size 720x80 runs
// from y -640, the bottom of a 1280-high canvas, to -560.
RectArea Box(Vec2 centre, Vec2 size) { return {centre - size * 0.5f, size}; }

std::string Describe(const RectArea& r) {
    return "(" + std::to_string(static_cast<int>(r.min.x)) + ", " + std::to_string(static_cast<int>(r.min.y)) + ") " +
           std::to_string(static_cast<int>(r.size.x)) + "x" + std::to_string(static_cast<int>(r.size.y));
}

// ---- Where a banner goes, given the controls' boxes ----

struct SpotCase {
    const char* name;
    Vec2 canvas;
    bool top;
    std::vector<RectArea> controls;
    // False when no clear place exists; the strip then still has a size and a place, but it may
    // cover controls.
    bool free;
    Vec2 size;      // expected
    float centreX;  // expected
    bool atTheEdge; // touching the asked edge
};

// gtest finds this by argument-dependent lookup and prints the name in its messages instead of the
// struct's bytes.
void PrintTo(const SpotCase& c, std::ostream* out) { *out << c.name; }

class BannerSpots : public ::testing::TestWithParam<SpotCase> {};

TEST_P(BannerSpots, TakeTheRoomLeftByTheControls) {
    const SpotCase& c = GetParam();
    const BannerSpot spot = PlaceBanner(c.canvas, c.top, c.controls);
    EXPECT_EQ(spot.free, c.free);
    EXPECT_FLOAT_EQ(spot.size.x, c.size.x);
    EXPECT_FLOAT_EQ(spot.size.y, c.size.y);
    EXPECT_NEAR(spot.centre.x, c.centreX, 0.5f);
    const RectArea placed = Box(spot.centre, spot.size);
    // The gap between the strip and the edge it was asked for. At the bottom of a 1280-high
    // canvas, a strip 100 high centred at -590 has min.y -640, so the gap is 0.
    const float edge = c.top ? c.canvas.y * 0.5f - placed.Max().y : placed.min.y + c.canvas.y * 0.5f;
    if (c.atTheEdge) EXPECT_NEAR(edge, 0, 0.01f);
    else EXPECT_GT(edge, 0);
    EXPECT_GE(placed.min.x, -c.canvas.x * 0.5f - 0.01f);
    EXPECT_LE(placed.Max().x, c.canvas.x * 0.5f + 0.01f);
    // With no room, covering something can't be avoided, so only the size and the place are
    // checked.
    if (!c.free) return;
    for (const RectArea& control : c.controls)
        EXPECT_FALSE(Overlap(placed, control)) << Describe(placed) << " covers " << Describe(control);
}

const Vec2 Portrait{720, 1280};
// Rain and Feed either side of the bottom, Level Up above between them.
const std::vector<RectArea> BottomRow{Box({-250, -568}, {148, 140}), Box({250, -568}, {148, 140}),
                                      Box({0, -470}, {260, 96})};

// On the wide canvas the strip runs from x -970 to -330, again 6 short of Rain's edge at -324. In
// the low-gap case the bar's underside is at -560, 80 above the bottom, so a height of 100 does
// not fit and 70 does. The case name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BannerSpots,
    ::testing::Values(
        SpotCase{"NothingInTheWay", Portrait, false, {}, true, {640, 100}, 0, true},
        SpotCase{"AtTheTopWhenAsked", Portrait, true, {}, true, {640, 100}, 0, true},
        // 340 units between their outer edges and the room kept beside them.
        SpotCase{"NarrowerBetweenRainAndFeed", Portrait, false, BottomRow, true, {340, 100}, 0, true},
        // A wide window's sides are clear: the full strip goes beside the middle.
        SpotCase{"BesideTheMiddleOnAWideCanvas", {2276, 1280}, false, BottomRow, true, {640, 100}, -650, true},
        // A row across the whole bottom: the strip sits just above it.
        SpotCase{"AboveAFullRow", Portrait, false, {Box({0, -600}, {720, 80})}, true, {640, 100}, 0, false},
        SpotCase{"LowerWhereTheGapIsLow",
                 Portrait,
                 false,
                 {Box({-250, -600}, {148, 80}), Box({250, -600}, {148, 80}), Box({0, -545}, {720, 30})},
                 true,
                 {320, 70},
                 0,
                 true},
        // A control over the whole screen leaves no room: the asked place.
        SpotCase{"NoRoomAnywhere", Portrait, false, {Box({0, 0}, {720, 1280})}, false, {640, 100}, 0, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- The game's screens under the banner, at the window's shapes ----

// Everything a player presses, found in the scene rather than in the draw
// order: each control's rectangle and what its children draw.
void Grow(RectArea& box, const RectArea& more) {
    // Both corners are worked out before box is written, since Max() depends on min as well as
    // size. A zero-size box adds just a point.
    const Vec2 lo{std::min(box.min.x, more.min.x), std::min(box.min.y, more.min.y)};
    const Vec2 hi{std::max(box.Max().x, more.Max().x), std::max(box.Max().y, more.Max().y)};
    box = {lo, hi - lo};
}
RectArea WorldBox(const SceneObject* o) {
    const engine::Transform& t = o->GetTransform();
    const engine::Affine2D world = t.WorldMatrix();
    const RectArea r = t.Rect();
    // Starts from a real corner, not from an empty box at the origin, which would stretch the
    // result to (0, 0). All four corners are taken because a rotated rectangle may have its
    // extremes at any of them.
    RectArea box{world.Apply(r.min), {0, 0}};
    for (Vec2 corner : {r.min, Vec2{r.Max().x, r.min.y}, Vec2{r.min.x, r.Max().y}, r.Max()})
        Grow(box, {world.Apply(corner), {0, 0}});
    return box;
}
bool IsControl(const SceneObject* o) {
    auto live = [](const engine::Component* c) { return c && c->IsActiveAndEnabled(); };
    return live(o->GetComponent<engine::Button>()) || live(o->GetComponent<engine::InputField>()) ||
           live(o->GetComponent<engine::Slider>()) || live(o->GetComponent<engine::ScrollRect>());
}
void AddDrawn(const SceneObject* o, RectArea& box) {
    for (std::size_t i = 0; i < o->ChildCount(); ++i) {
        const SceneObject* child = o->Child(i);
        // A nested control is left out with everything below it, since Collect gives it a box of
        // its own. A child without a graphic adds nothing, but its children are still visited.
        if (!child->ActiveInHierarchy() || IsControl(child)) continue;
        if (child->GetComponent<engine::Graphic>()) Grow(box, WorldBox(child));
        AddDrawn(child, box);
    }
}
struct Control {
    std::string path;
    RectArea box;
};
// Walks the active tree from o downwards. skip is the ad's own root: without it the banner would
// be compared with itself. The walk goes on below a control, so a button inside a scroll area gets
// its own entry.
void Collect(const SceneObject* o, const SceneObject* skip, std::vector<Control>& out) {
    if (o == skip || !o->ActiveInHierarchy()) return;
    if (IsControl(o) && o->GetTransform().HasRect()) {
        RectArea box = WorldBox(o);
        AddDrawn(o, box);
        out.push_back({o->Path(), box});
    }
    for (std::size_t i = 0; i < o->ChildCount(); ++i) Collect(o->Child(i), skip, out);
}

struct BannerCase {
    testsupport::Shape shape;
    std::string window;
};

void PrintTo(const BannerCase& c, std::ostream* out) { *out << c.window << " at " << c.shape.name; }

// Seven shapes by four windows make 28 cases.
std::vector<BannerCase> BannerCases() {
    std::vector<BannerCase> out;
    for (const testsupport::Shape& shape :
         {testsupport::Portrait450, testsupport::Portrait720, testsupport::Square800, testsupport::Landscape1280,
          testsupport::Landscape700, testsupport::Landscape1920, testsupport::Shape{"1080x2400", {1080, 2400}}})
        // The windows that show a banner, and the bare main screen.
        for (const char* window : {"PrizeWindow", "TaskWindow", "RankWindow", "MainUIWindow"})
            out.push_back({shape, window});
    return out;
}

class BannerOverTheGame : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerOverTheGame, CoversNoControlOfTheScreensUnderIt) {
    const BannerCase& c = GetParam();
    testsupport::ShapedGame shaped(c.shape.size);
    testsupport::GameWorld& game = shaped.game;
    ASSERT_TRUE(shaped.Main());
    if (c.window == "PrizeWindow") {
        PrizeWindow::ins->ShowMoney(14.98, {}, true);
        game.Seconds(1.5);
    } else if (c.window != "MainUIWindow") {
        shaped.Open(c.window);
    }

    SceneObject* adRoot = game.world.engine->GetScene().CreateObject("AdOverlayUnderTest");
    // Declared after the game, so it is destroyed before the scene it is attached to.
    zavrel::plugin::UiAdOverlay overlay;
    overlay.Attach(adRoot, {});
    overlay.ShowBanner(zavrel::plugin::BannerPlace::BottomCenter);
    // A window still settling, then a frame for the banner to follow it.
    game.Seconds(0.5);

    SceneObject* banner = engine::FindPath(game.world.engine->GetScene(), "AdOverlayUnderTest//AdBanner");
    ASSERT_TRUE(banner && banner->ActiveInHierarchy());
    const RectArea placed = WorldBox(banner);
    const Vec2 canvas = engine::UISystem::Of(*game.world.engine).CanvasSize();
    EXPECT_GE(placed.size.x, 320);
    EXPECT_GE(placed.size.y, 50);
    EXPECT_GE(placed.min.x, -canvas.x * 0.5f - 0.5f);
    EXPECT_LE(placed.Max().x, canvas.x * 0.5f + 0.5f);
    EXPECT_GE(placed.min.y, -canvas.y * 0.5f - 0.5f);
    // At the bottom it was asked for: in the lower part of the screen.
    EXPECT_LT(placed.Center().y, -canvas.y * 0.25f) << Describe(placed);

    std::vector<Control> controls;
    for (SceneObject* root : game.world.engine->GetScene().RootObjects()) Collect(root, adRoot, controls);
    // Guards against passing for the wrong reason: a walk that found no controls would report no
    // overlap either.
    bool sawRainAndFeed = false;
    for (const Control& control : controls) {
        sawRainAndFeed = sawRainAndFeed || control.path.ends_with("btn_rain") || control.path.ends_with("btn_feed");
        EXPECT_FALSE(Overlap(placed, control.box))
            << "the banner " << Describe(placed) << " covers " << control.path << " " << Describe(control.box);
    }
    EXPECT_TRUE(sawRainAndFeed) << "the main screen's boosts are under every window here";

    // Runs only when the variable is set. It draws the list kept from the last frame, so the
    // picture shows the state just checked.
    if (const char* folder = std::getenv("ZAVREL_SCREEN_SHOTS")) {
        // For looking at: the banner over the screen.
        std::filesystem::create_directories(folder);
        engine::OffscreenRenderer renderer(static_cast<int>(c.shape.size.x), static_cast<int>(c.shape.size.y));
        renderer.Render(engine::UISystem::Of(*game.world.engine).LastDrawList());
        renderer.SaveScreenshot(std::string(folder) + "/Banner-" + c.window + "-" + c.shape.name + ".png");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BannerOverTheGame, ::testing::ValuesIn(BannerCases()), [](const auto& paramInfo) {
    return paramInfo.param.window + "_" + paramInfo.param.shape.name;
});

} // namespace
