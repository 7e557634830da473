/*
 * Draws small scenes without a window and compares single pixels of the result with worked-out
 * colours. A test builds a draw list with Scene and Box, passes it to Render and then reads the
 * frame back; the next Render replaces that frame, so probes belong right after the call they
 * check. The picture tests also read the drawer's cache, which lives on from frame to frame within
 * one renderer, so there the number and order of renders matter. The last two tests make renderers
 * of other sizes, for the letterbox bars and for the PNG written from a frame.
 */
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/platform/sdl/SdlDrawer.h"
#include "support/TestWorld.h"
#include "tests/engine/platform/RenderTestSupport.h"

namespace {

using namespace rendertest;
using engine::Color;
using engine::DrawItem;
using engine::FillMethod;
using engine::FillSpec;
using engine::Vec2;

// 720 x 1280 pixels: one pixel per canvas unit, canvas (0, 0) at pixel (360, 640).
class Offscreen : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with a new renderer and
    // the cache counts below are not affected by pictures another test drew.
    engine::OffscreenRenderer renderer;

    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so nothing is rendered or
    // probed with a renderer that did not start.
    void SetUp() override { ASSERT_TRUE(renderer.Ok()); }
    // Canvas y grows upwards while pixel rows grow downwards: canvas (100, -50) is pixel (460,
    // 690).
    Rgba At(float x, float y) const { return renderer.PixelAtCanvas({x, y}); }
};

// The quad is centred on (100, -50), so it covers x 50 to 150 and y -80 to -20. Probes at halves
// hit pixel centres: x 50.5 is the middle of column 410, the first one inside, and 49.5 the middle
// of column 409, the last one outside. An edge that is off by one pixel fails here.
TEST_F(Offscreen, SolidQuadCoversItsRectangleOnly) {
    auto list = Scene({0.2f, 0.4f, 0.6f, 1});
    list.items.push_back(Box({100, -50}, {100, 60}, {1, 0, 0, 1}));
    renderer.Render(list);

    // The clear colour in bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
    Rgba clear{51, 102, 153, 255};
    EXPECT_TRUE(Near(At(100, -50), Red));
    EXPECT_TRUE(Near(At(50.5f, -20.5f), Red)) << "just inside a corner";
    EXPECT_TRUE(Near(At(49.5f, -50), clear));
    EXPECT_TRUE(Near(At(150.5f, -50), clear));
    EXPECT_TRUE(Near(At(100, -19.5f), clear));
    EXPECT_TRUE(Near(At(100, -80.5f), clear));
    EXPECT_TRUE(Near(At(0, 0), clear));
}

// Each case lists points that must be white and points that must stay black, so both a fill that
// is too small and one that is too large are caught. Probes sit half a pixel from a straight edge:
// a quarter from the right of 200 is 50 wide, covers x 50 to 100, and is tested at 50.5 and 49.5.
// Radial probes sit near the bounding rays instead: an eighth from the right sweeps 45 degrees
// down, so (95, -90), at about 43 degrees, is in and (20, -90), at about 77, is out.
TEST_F(Offscreen, FillsCoverTheirShare) {
    struct Case {
        const char* name;
        FillSpec fill;
        std::vector<Vec2> covered;
        std::vector<Vec2> empty;
    };
    // The leading true switches the partial fill on. The first case spells its FillSpec out
    // because it needs false there, which makes the amount of 0.1 count for nothing.
    auto fill = [](FillMethod method, int origin, float amount, bool clockwise = true) {
        return FillSpec{true, method, origin, amount, clockwise};
    };
    // A 200 x 200 quad centred on the canvas: x and y run from -100 to 100.
    const std::vector<Case> cases{
        {"simple ignores the amount",
         {false, FillMethod::Horizontal, 0, 0.1f, true},
         {{-99.5f, 0}, {99.5f, 0}},
         {{100.5f, 0}}},
        {"half from the left",
         fill(FillMethod::Horizontal, 0, 0.5f),
         {{-0.5f, 0}, {-99.5f, 99.5f}},
         {{0.5f, 0}, {99.5f, -99.5f}}},
        {"quarter from the right",
         fill(FillMethod::Horizontal, 1, 0.25f),
         {{50.5f, 0}, {99.5f, 0}},
         {{49.5f, 0}, {-50, 0}}},
        {"three quarters from the bottom",
         fill(FillMethod::Vertical, 0, 0.75f),
         {{0, 49.5f}, {0, -99.5f}},
         {{0, 50.5f}}},
        {"half from the top", fill(FillMethod::Vertical, 1, 0.5f), {{0, 0.5f}, {0, 99.5f}}, {{0, -0.5f}}},
        {"more than full stays in the rectangle", fill(FillMethod::Horizontal, 0, 1.7f), {{99.5f, 0}}, {{100.5f, 0}}},
        {"nothing at zero", fill(FillMethod::Vertical, 0, 0), {}, {{0, 0}, {0, -99.5f}}},
        {"radial quarter from the bottom, clockwise",
         fill(FillMethod::Radial360, 0, 0.25f),
         {{-50, -50}, {-95, -5}, {-5, -95}},
         {{50, -50}, {-50, 50}, {50, 50}, {-95, 5}, {5, -95}}},
        {"radial quarter from the bottom, counter-clockwise",
         fill(FillMethod::Radial360, 0, 0.25f, false),
         {{50, -50}, {95, -5}},
         {{-50, -50}, {50, 50}, {-50, 50}}},
        {"radial half from the top",
         fill(FillMethod::Radial360, 2, 0.5f),
         {{50, 50}, {50, -50}, {5, 95}},
         {{-50, 50}, {-50, -50}, {-5, 95}}},
        {"radial eighth from the right",
         fill(FillMethod::Radial360, 1, 0.125f),
         {{90, -20}, {95, -90}},
         {{90, 20}, {20, -90}, {-50, -50}}},
        {"radial three quarters from the left",
         fill(FillMethod::Radial360, 3, 0.75f),
         {{-50, 50}, {50, 50}, {50, -50}},
         {{-50, -50}}},
        {"radial full", fill(FillMethod::Radial360, 0, 1), {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}, {{100.5f, 0}}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the probes of all the cases share the same
        // two EXPECT lines.
        SCOPED_TRACE(c.name);
        // A new list per case keeps the quads of earlier cases out of the frame. Without a colour
        // argument the background is black, which the empty probes rely on.
        auto list = Scene();
        DrawItem item = Box({0, 0}, {200, 200}, {1, 1, 1, 1});
        item.fill = c.fill;
        list.items.push_back(item);
        renderer.Render(list);
        for (Vec2 p : c.covered) EXPECT_TRUE(Near(At(p.x, p.y), White)) << "covered at " << p.x << ", " << p.y;
        for (Vec2 p : c.empty) EXPECT_TRUE(Near(At(p.x, p.y), Black)) << "empty at " << p.x << ", " << p.y;
    }
}

// Red covers x -70 to 30 and blue -30 to 70, so x 0 is contested while -60 and 60 belong to one
// box each. Drawing both orders shows that the list position decides and not the colour or the
// place.
TEST_F(Offscreen, LaterItemsDrawOnTop) {
    for (bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red first" : "blue first");
        auto list = Scene();
        DrawItem red = Box({-20, 0}, {100, 100}, {1, 0, 0, 1});
        DrawItem blue = Box({20, 0}, {100, 100}, {0, 0, 1, 1});
        list.items = redFirst ? std::vector<DrawItem>{red, blue} : std::vector<DrawItem>{blue, red};
        renderer.Render(list);
        EXPECT_TRUE(Near(At(0, 0), redFirst ? Blue : Red));
        EXPECT_TRUE(Near(At(-60, 0), Red));
        EXPECT_TRUE(Near(At(60, 0), Blue));
    }
}

// Scale applies along the item's own axes before the turn. The blue square becomes 100 x 50 and
// then, turned, 50 wide and 100 high, so it covers x 125 to 175 and y -50 to 50. With the turn
// first it would be 100 wide, and the probe at x 180 would be blue instead of black.
TEST_F(Offscreen, RotationAndScaleMoveTheCorners) {
    auto list = Scene();
    // 200 wide and 40 high, turned upright: 40 wide and 200 high.
    list.items.push_back(Box({-150, 0}, {200, 40}, {1, 0, 0, 1}, 90));
    // A 50 x 50 square stretched twice as wide, turned a quarter back.
    list.items.push_back(Box({150, 0}, {50, 50}, {0, 0, 1, 1}, -90, {2, 1}));
    renderer.Render(list);

    EXPECT_TRUE(Near(At(-150, 95), Red));
    EXPECT_TRUE(Near(At(-150, -95), Red));
    EXPECT_TRUE(Near(At(-150 + 18, 0), Red));
    EXPECT_TRUE(Near(At(-150 + 22, 0), Black));
    EXPECT_TRUE(Near(At(-150 - 60, 0), Black)) << "the unturned width is gone";

    EXPECT_TRUE(Near(At(150, 45), Blue));
    EXPECT_TRUE(Near(At(150, 55), Black));
    EXPECT_TRUE(Near(At(150 + 20, 0), Blue));
    EXPECT_TRUE(Near(At(150 + 30, 0), Black));
}

TEST_F(Offscreen, AClippedItemShowsOnlyInsideItsClip) {
    auto list = Scene();
    // Under a mask from x -50 to 50, y -50 to 50: a plain box, a turned one
    // and a line of text, each across the mask's edge.
    const engine::RectArea mask{{-50, -50}, {100, 100}};
    // Takes the item by value, so the caller's box is changed only in the copy that goes into the
    // list.
    auto clipped = [&](DrawItem item) {
        item.clipped = true;
        item.clip = mask;
        return item;
    };
    list.items.push_back(clipped(Box({50, 0}, {60, 40}, {1, 0, 0, 1})));
    // Turned by 45 degrees, this box reaches about 35 units from its centre at y 50, up to about
    // 85. So (0, 60) lies inside the box itself, and only the mask can make it black.
    list.items.push_back(clipped(Box({0, 50}, {40, 60}, {0, 0, 1, 1}, 45)));
    list.items.push_back(Box({-100, 0}, {40, 40}, {0, 1, 0, 1}));           // no clip after clipped ones
    list.items.push_back(clipped(Box({300, 300}, {40, 40}, {1, 1, 1, 1}))); // wholly outside
    renderer.Render(list);

    EXPECT_TRUE(Near(At(40, 0), Red));
    EXPECT_TRUE(Near(At(60, 0), Black)) << "cut at the mask's edge";
    EXPECT_TRUE(Near(At(0, 40), Blue));
    EXPECT_TRUE(Near(At(0, 60), Black));
    EXPECT_TRUE(Near(At(-100, 0), Green)) << "the clip ends with the clipped items";
    EXPECT_TRUE(Near(At(300, 300), Black));
}

// The expected values follow source times alpha plus what is below times one minus alpha. Half
// black over white gives 127.5 per channel, and half red over blue gives 127.5 in both red and
// blue; Near absorbs the rounding. The alpha of the frame stays 255.
TEST_F(Offscreen, AlphaBlendsWithWhatIsBelow) {
    auto list = Scene({1, 1, 1, 1});
    list.items.push_back(Box({-100, 0}, {100, 100}, {0, 0, 0, 0.5f}));
    list.items.push_back(Box({100, 0}, {100, 100}, {0, 0, 1, 1}));
    list.items.push_back(Box({100, 0}, {100, 100}, {1, 0, 0, 0.5f}));
    list.items.push_back(Box({0, 200}, {100, 100}, {0, 1, 0, 0}));
    renderer.Render(list);
    EXPECT_TRUE(Near(At(-100, 0), {128, 128, 128, 255}));
    EXPECT_TRUE(Near(At(100, 0), {128, 0, 127, 255}));
    EXPECT_TRUE(Near(At(0, 200), White)) << "fully transparent draws nothing";
}

// The quadrants picture is red and green on top, blue and half-transparent white below, so each
// quarter tells where it ended up and a flip or a wrong turn shows at once. Each 160-unit box is
// probed 40 units from its centre, in the middle of a quarter, away from edges where filtering
// could mix colours.
TEST_F(Offscreen, PicturesKeepTheirColoursAndOrientation) {
    std::string bytes;
    {
        std::ifstream in(Pictures() + "/quadrants.png", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    auto quadrants = engine::DecodePicture(bytes, "quadrants.png");
    {
        std::ifstream in(Pictures() + "/badge.svg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    auto badge = engine::DecodePicture(bytes, "badge.svg");

    auto list = Scene();
    DrawItem picture = Box({-150, 0}, {160, 160}, Color::White());
    picture.picture = quadrants;
    list.items.push_back(picture);
    // The item's colour multiplies the picture's channel by channel: red times red stays red,
    // while the green quarter times (1, 0, 0) becomes black.
    DrawItem tinted = Box({150, 200}, {160, 160}, {1, 0, 0, 1});
    tinted.picture = quadrants;
    list.items.push_back(tinted);
    DrawItem svg = Box({150, -200}, {200, 100}, Color::White());
    svg.picture = badge;
    list.items.push_back(svg);
    // Turned half a round: the top-left quarter ends at the bottom right.
    DrawItem turned = Box({-150, 400}, {160, 160}, Color::White(), 180);
    turned.picture = quadrants;
    list.items.push_back(turned);
    // The top half of the picture in the top half of the rectangle: cut, not squeezed.
    DrawItem cut = Box({-150, -400}, {160, 160}, Color::White());
    cut.picture = quadrants;
    cut.fill = {true, FillMethod::Vertical, 1, 0.5f, true};
    list.items.push_back(cut);
    renderer.Render(list);

    // After the half turn the red top-left quarter is at the bottom right, green at the bottom
    // left and blue at the top right.
    EXPECT_TRUE(Near(At(-110, 360), Red));
    EXPECT_TRUE(Near(At(-190, 360), Green));
    EXPECT_TRUE(Near(At(-110, 440), Blue));

    EXPECT_TRUE(Near(At(-190, -360), Red)) << "the top half stays on top";
    EXPECT_TRUE(Near(At(-110, -360), Green));
    EXPECT_TRUE(Near(At(-190, -440), Black));

    // The picture's top rows are drawn at the top of its rectangle.
    EXPECT_TRUE(Near(At(-190, 40), Red));
    EXPECT_TRUE(Near(At(-110, 40), Green));
    EXPECT_TRUE(Near(At(-190, -40), Blue));
    EXPECT_TRUE(Near(At(-110, -40), {128, 128, 128, 255})) << "half-transparent white over black";

    EXPECT_TRUE(Near(At(110, 240), Red)) << "red tint on red";
    EXPECT_TRUE(Near(At(190, 240), Black)) << "red tint on green";

    EXPECT_TRUE(Near(At(100, -200), Red));
    EXPECT_TRUE(Near(At(200, -200), Blue));
}

TEST_F(Offscreen, ANewPictureIsNeverShownWithAnOldOnesTexture) {
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Not make_shared: its memory would stay held by the cache's weak pointer.
        std::shared_ptr<engine::Picture> p(new engine::Picture);
        p->width = p->height = 2;
        for (int i = 0; i < 4; ++i) p->pixels.insert(p->pixels.end(), {r, g, b, 255});
        return p;
    };
    auto list = Scene();
    list.items.push_back(Box({0, 0}, {100, 100}, Color::White()));
    for (int round = 0; round < 20; ++round) {
        // Freed first and made again, the allocator tends to hand out the same address.
        bool red = round % 2 == 0;
        // The old picture must go before the new one is made. With the assignment below alone,
        // solid() would allocate while the old picture was still alive, so the address could not
        // be reused and the test would miss the case it is for.
        list.items[0].picture.reset();
        list.items[0].picture = red ? solid(255, 0, 0) : solid(0, 0, 255);
        renderer.Render(list);
        ASSERT_TRUE(Near(At(0, 0), red ? Red : Blue)) << "round " << round;
    }
    list.items[0].picture.reset();
    // Nothing uses the picture now, but the cache may take some frames to notice; 60 frames must
    // be enough for it to become empty.
    for (int i = 0; i < 60; ++i) renderer.Render(list);
    EXPECT_EQ(renderer.Drawer().CachedPictureCount(), 0u) << "textures of dropped pictures are freed";
}

// A picture costs its file until drawn, then one decoded copy however many
// items show it; one growing in a tween is stretched anew each frame rather
// than leaving a copy at every size it passed through.
TEST_F(Offscreen, APictureIsDecodedOnceForAllItsUsersAndAGrowingOneKeepsNoPileOfCopies) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                            "<rect width='40' height='30' fill='#ff0000'/></svg>";
    std::shared_ptr<engine::Picture> picture = engine::LoadPicture(svg, "red.svg");
    ASSERT_TRUE(picture->pixels.empty()) << "nothing decoded before it is drawn";
    // Width times height times four bytes: 4800 for the 40 x 30 picture.
    const std::size_t decoded = 40u * 30u * 4u;

    auto list = Scene();
    for (float x : {-200.0f, 0.0f, 200.0f}) {
        list.items.push_back(Box({x, 0}, {40, 30}, Color::White()));
        list.items.back().picture = picture;
    }
    renderer.Render(list);
    EXPECT_EQ(renderer.Drawer().CachedPictureCount(), 1u);
    EXPECT_EQ(renderer.Drawer().CachedPixelBytes(), decoded) << "one copy for three items";
    for (float x : {-200.0f, 0.0f, 200.0f}) EXPECT_TRUE(Near(At(x, 0), Red)) << x;

    list.items.resize(1);
    std::size_t most = 0;
    for (int frame = 1; frame <= 40; ++frame) {
        // The scale runs from 1.1 to 5.0, so each frame needs a size not drawn before.
        list.items[0] = Box({0, 0}, {40, 30}, Color::White(), 0, {1 + 0.1f * frame, 1 + 0.1f * frame});
        list.items[0].picture = picture;
        renderer.Render(list);
        ASSERT_TRUE(Near(At(0, 0), Red)) << "frame " << frame;
        // Keeps the peak over all frames, since a pile that was cleared before the last frame
        // would not show in a single reading at the end. A copy kept for each of the 40 sizes
        // would add up to about 2 million bytes, against the allowed 26 x 4800 = 124,800.
        most = std::max(most, renderer.Drawer().CachedPixelBytes());
    }
    // The decoded copy and one stretch at the last size: the shared scratch.
    EXPECT_LE(most, decoded * (1 + 5 * 5));
}

// Drawn only stretched, a picture from a file lets its own-size pixels go;
// drawn at its own size again, it is decoded anew to the very same pixels.
TEST_F(Offscreen, APictureDrawnOnlyStretchedLetsItsOwnSizeGoAndComesBackTheSame) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                            "<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/>"
                            "<stop offset='1' stop-color='#0000ff' stop-opacity='0.5'/></linearGradient></defs>"
                            "<circle cx='20' cy='15' r='14' fill='url(#g)'/></svg>";
    std::shared_ptr<engine::Picture> picture = engine::LoadPicture(svg, "ball.svg");
    const std::size_t decoded = 40u * 30u * 4u;
    // Each list holds the same shared picture, and the test keeps its own pointer too. A copy that
    // leaves the cache therefore goes because its size is unused, not because the picture was
    // dropped.
    auto drawn = [&](Vec2 scale) {
        auto list = Scene();
        list.items.push_back(Box({0, 0}, {40, 30}, Color::White(), 0, scale));
        list.items.back().picture = picture;
        return list;
    };
    // Copies columns 320 to 399 and rows 600 to 679, which contain the whole 40 x 30 picture at
    // pixels (340, 625) to (380, 655) with a margin. The later comparison is exact, without the
    // tolerance of Near.
    auto pixels = [&] {
        std::vector<Rgba> out;
        for (int y = 600; y < 680; ++y)
            for (int x = 320; x < 400; ++x) out.push_back(renderer.PixelAt(x, y));
        return out;
    };

    renderer.Render(drawn({1, 1}));
    const std::vector<Rgba> own = pixels();
    // At twice the size a copy has four times the pixels, 19,200 bytes. The run must be long
    // enough for the cache to give up the own-size copy, which went unused after the first frame.
    for (int frame = 0; frame < 400; ++frame) renderer.Render(drawn({2, 2}));
    EXPECT_EQ(renderer.Drawer().CachedPixelBytes(), decoded * 4) << "only the stretched copy is held";

    renderer.Render(drawn({1, 1}));
    EXPECT_TRUE(pixels() == own) << "decoded again, the picture looks as it did";
    // The stretched copy was in use one frame ago and is still held, so the total is four parts
    // plus the one decoded again: 24,000 bytes.
    EXPECT_EQ(renderer.Drawer().CachedPixelBytes(), decoded * 5);
}

// The canvas scale is the smaller of width / 720 and height / 1280. At 900 x 800 that is 0.625, so
// the canvas is 450 wide and the bars are (900 - 450) / 2 = 225. The inside probe at x 230 is just
// past the bar. The background is green, so a clear that spilled over the bars would show as well
// as the oversized box.
TEST(OffscreenLetterbox, BarsAreBlackAndTheCanvasKeepsItsShape) {
    struct Case {
        int width, height;
        Rgba bar; // probe outside the canvas
        int barX, barY;
        int insideX, insideY;
    };
    // 900 x 800: canvas 450 x 800 between bars 225 wide. 720 x 2000: canvas
    // 720 x 1280 between bars 360 high.
    for (const Case& c : {Case{900, 800, Black, 100, 400, 230, 400}, Case{720, 2000, Black, 360, 300, 360, 370},
                          Case{720, 1280, Black, -1, -1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::OffscreenRenderer renderer(c.width, c.height);
        auto list = Scene({0, 1, 0, 1});
        // Bigger than the canvas: it must not reach the bars.
        list.items.push_back(Box({0, 0}, {3000, 3000}, {1, 0, 0, 0.5f}));
        list.items.push_back(Box({360 - 5, 640 - 5}, {10, 10}, {0, 0, 1, 1}));
        renderer.Render(list);
        // A negative barX marks the case whose shape equals the canvas, where there is no bar to
        // probe.
        if (c.barX >= 0) {
            EXPECT_TRUE(Near(renderer.PixelAt(c.barX, c.barY), c.bar));
        }
        EXPECT_TRUE(Near(renderer.PixelAt(c.insideX, c.insideY), {128, 127, 0, 255}));
        // The canvas's top-right corner lands on the top-right of its area.
        engine::CanvasViewport box = renderer.LastViewport();
        Vec2 topRight = box.CanvasToScreen({360, 640});
        int right = static_cast<int>(topRight.x), top = static_cast<int>(topRight.y);
        EXPECT_TRUE(Near(renderer.PixelAt(right - 2, top + 1), Blue));
        // In the two cases 720 wide, right is 720 and this probe lies beyond the frame, so the
        // check also relies on PixelAt answering black there.
        EXPECT_TRUE(Near(renderer.PixelAt(right + 1, top + 1), Black));
        // Twelve units down is just below the blue square, which is 10 units high: at scale 0.625
        // the square ends after 6.25 pixels and the probe is on row 8.
        EXPECT_TRUE(
            Near(renderer.PixelAt(right - 2, top + 1 + static_cast<int>(12 * box.Scale())), {128, 127, 0, 255}));
    }
}

// The box changes colour between two renders, so a screenshot holding the first frame would be red
// in the middle. At 360 x 640 the scale is 0.5, and the 200-unit box covers columns 130 to 230
// around the centre, leaving (5, 5) as background.
TEST(OffscreenScreenshot, WritesAPngOfTheLastFrame) {
    testsupport::TempDir dir;
    engine::OffscreenRenderer renderer(360, 640);
    auto list = Scene({0, 0, 1, 1});
    list.items.push_back(Box({0, 0}, {200, 200}, {1, 0, 0, 1}));
    renderer.Render(list);
    list.items[0].color = {0, 1, 0, 1};
    renderer.Render(list);
    std::string path = dir.File("shot.png");
    ASSERT_TRUE(renderer.SaveScreenshot(path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 means the bytes lie in memory as r, g, b, a on any byte order, which the pixel lambda
    // depends on whatever format the PNG was loaded in. The result is a separate surface, so the
    // loaded one is freed before the next ASSERT can return.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 360);
    EXPECT_EQ(rgba->h, 640);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond width times four.
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(Near(pixel(180, 320), Green)) << "the last frame, not the first";
    EXPECT_TRUE(Near(pixel(5, 5), Blue));
    EXPECT_EQ(pixel(5, 5).a, 255);
    SDL_FreeSurface(rgba);

    // The failed save is expected, so its log output is kept off stderr. The switch is global and
    // has to be turned back on; EXPECT rather than ASSERT in between makes sure that line is
    // reached.
    engine::Log::SetEchoToStderr(false);
    EXPECT_FALSE(renderer.SaveScreenshot(dir.File("no/such/folder/shot.png")));
    engine::Log::SetEchoToStderr(true);
}

} // namespace
