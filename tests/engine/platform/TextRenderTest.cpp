/*
 * Renders text offscreen and checks where its pixels landed, and compares that with what the text
 * measurer predicts. `Draw` puts a single item on a black frame and hands it to `FindInk`, which
 * turns lit pixels into bounds in canvas units and counts of red and blue. A test may scan the
 * same frame again through the fixture's `renderer` until the next `Draw` replaces it. The tests
 * need a default font and are skipped without one.
 */
#include <algorithm>
#include <climits>

#include "engine/platform/sdl/FontCache.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "tests/engine/platform/RenderTestSupport.h"

namespace {

using namespace rendertest;
using engine::Color;
using engine::TextAlign;
using engine::Vec2;

// Where the glyphs landed, in canvas units.
struct Ink {
    // The bounds start inside out, so the first lit pixel sets all four sides. If nothing is lit
    // they stay that way and `Width()` is about -2e9, so check `pixels` before trusting a size.
    int pixels = 0;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    int reddish = 0, bluish = 0;
    float Width() const { return right - left; }
    float Height() const { return top - bottom; }
};

// Scans a canvas area of the last frame for pixels that are not black.
Ink FindInk(const engine::OffscreenRenderer& r, Vec2 min, Vec2 max) {
    Ink ink;
    const engine::CanvasViewport& box = r.LastViewport();
    // Canvas y grows upwards and screen y downwards. The canvas's upper left, {min.x, max.y},
    // therefore gives the smaller screen coordinates, and the loops can count up from `a` to `b`.
    Vec2 a = box.CanvasToScreen({min.x, max.y}), b = box.CanvasToScreen({max.x, min.y});
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y) {
        for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
            Rgba p = r.PixelAt(x, y);
            // Very faint edge pixels are ignored: grey 19 sums to 57 and is skipped, grey 20 sums
            // to 60 and counts.
            if (p.r + p.g + p.b < 60) continue;
            // The half pixel takes the centre of the pixel, so the bounds do not lean towards one
            // side.
            Vec2 c = box.ScreenToCanvas({x + 0.5f, y + 0.5f});
            ++ink.pixels;
            ink.left = std::min(ink.left, c.x);
            ink.right = std::max(ink.right, c.x);
            ink.bottom = std::min(ink.bottom, c.y);
            ink.top = std::max(ink.top, c.y);
            // The margin of 60 keeps white and grey pixels, whose channels are close, out of both
            // colour counts.
            if (p.r > p.b + 60) ++ink.reddish;
            if (p.b > p.r + 60) ++ink.bluish;
        }
    }
    return ink;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from `SetUp`, and the test body does not run, so a machine without the
        // font reports a skip and not a failure.
        if (engine::DefaultFontPath().empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        ASSERT_TRUE(renderer.Ok());
    }
    // The default area is 720 by 1280 canvas units centred on the origin. With one item in the
    // list, ink found there belongs to that item.
    Ink Draw(engine::DrawItem item, Vec2 min = {-360, -640}, Vec2 max = {360, 640}) {
        auto list = Scene();
        list.items.push_back(std::move(item));
        renderer.Render(list);
        return FindInk(renderer, min, max);
    }

    engine::OffscreenRenderer renderer;
    engine::TtfTextMeasurer measurer;
};

TEST_F(Text, GlyphsLandInsideTheirRectangle) {
    // The rectangle is centred on (0, 100), so it spans x -200 to 200 and y 50 to 150, the limits
    // checked below.
    Ink ink = Draw(Words({0, 100}, {400, 100}, {{"Zavrel", Color::White()}}, 48));
    EXPECT_GT(ink.pixels, 300);
    EXPECT_GE(ink.left, -200);
    EXPECT_LE(ink.right, 200);
    EXPECT_GE(ink.bottom, 50);
    EXPECT_LE(ink.top, 150);
    // Centred: the same room on both sides.
    EXPECT_NEAR(ink.left + ink.right, 0, 6);
}

TEST_F(Text, EachRunKeepsItsColour) {
    Ink ink = Draw(Words({0, 0}, {600, 100}, {{"RRRR ", {1, 0, 0, 1}}, {"BBBB", {0, 0, 1, 1}}}, 40));
    // Both scans reuse the frame just drawn and leave out the middle fifth of the ink, near the
    // change of run. For ink from -100 to 100 they would stop at -20 and begin again at 20.
    Ink left = FindInk(renderer, {-300, -50}, {ink.left + ink.Width() * 0.4f, 50});
    Ink right = FindInk(renderer, {ink.left + ink.Width() * 0.6f, -50}, {300, 50});
    EXPECT_GT(left.reddish, 100);
    EXPECT_EQ(left.bluish, 0);
    EXPECT_GT(right.bluish, 100);
    EXPECT_EQ(right.reddish, 0);
}

TEST_F(Text, AlignmentPlacesTheBlock) {
    struct Case {
        TextAlign align;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 top, 1 middle, 2 bottom
    };
    // The rectangle spans x -250..250 and y -150..150.
    for (const Case& c : {Case{TextAlign::UpperLeft, 0, 0}, Case{TextAlign::MiddleRight, 2, 1},
                          Case{TextAlign::LowerCenter, 1, 2}, Case{TextAlign::LowerRight, 2, 2}}) {
        // The trace shows the alignment as its enum number, which tells the failing case apart.
        SCOPED_TRACE(static_cast<int>(c.align));
        Ink ink = Draw(Words({0, 0}, {500, 300}, {{"Tap", Color::White()}}, 50, c.align));
        ASSERT_GT(ink.pixels, 100);
        if (c.column == 0) {
            EXPECT_NEAR(ink.left, -250, 8);
        }
        if (c.column == 1) {
            // The sum of the two sides is twice the distance of the ink's middle from 0, so a
            // limit of 8 allows it to be 4 units off.
            EXPECT_NEAR(ink.left + ink.right, 0, 8);
        }
        if (c.column == 2) {
            EXPECT_NEAR(ink.right, 250, 8);
        }
        // Line boxes hold room above capitals and below the baseline.
        if (c.row == 0) {
            EXPECT_NEAR(ink.top, 150, 18);
        }
        if (c.row == 1) {
            EXPECT_NEAR(ink.top + ink.bottom, 0, 18);
        }
        if (c.row == 2) {
            EXPECT_NEAR(ink.bottom, -150, 18);
        }
    }
}

TEST_F(Text, WrapsInsideTheRectangleAsMeasured) {
    const std::string sentence = "Keep tapping the tree to grow it and collect every falling coin";
    const float width = 300, size = 32;
    Ink wrapped = Draw(Words({0, 0}, {width, 600}, {{sentence, Color::White()}}, size));
    EXPECT_GE(wrapped.left, -width / 2);
    EXPECT_LE(wrapped.right, width / 2);

    // The drawn lines fill the measured height: at most one line's spare room.
    Vec2 measured = measurer.Measure(sentence, size, width);
    // A wrap width of 0 means no wrapping, so this is the height of a single line.
    float line = measurer.Measure("x", size, 0).y;
    EXPECT_LE(measured.x, width + 1);
    EXPECT_GE(measured.y, 3 * line);
    EXPECT_LE(wrapped.Height(), measured.y);
    // Ink is shorter than its line boxes, but not by a whole line. If a line were 40 high and the
    // measure 120, the ink would have to be more than 80 and at most 120 high; one line fewer
    // would fail.
    EXPECT_GT(wrapped.Height(), measured.y - line);

    auto single = Words({0, 0}, {width, 600}, {{sentence, Color::White()}}, size);
    single.wrap = false;
    Ink unwrapped = Draw(single);
    EXPECT_LT(unwrapped.Height(), line);
    // The default alignment is centred, so a line that is too long sticks out on both sides and
    // its left end passes -150.
    EXPECT_LT(unwrapped.left, -width / 2) << "an unwrapped line runs past the rectangle";
}

TEST_F(Text, ScaledTextIsDrawnFromTheLargerFont) {
    // Twice the size through the transform must look like twice the font
    // size, not a stretched small texture.
    auto scaled = Words({0, 0}, {150, 50}, {{"Gift card", Color::White()}}, 30);
    scaled.transform = engine::Affine2D::Compose({0, 0}, 0, {2, 2});
    Ink big = Draw(scaled);
    // The first image is saved before the second `Draw`, which overwrites the frame. Both loops
    // visit the same 400 by 200 pixels in the same order, so `i` pairs each pixel with its earlier
    // self.
    std::vector<Rgba> first;
    for (int y = 540; y < 740; ++y)
        for (int x = 160; x < 560; ++x) first.push_back(renderer.PixelAt(x, y));

    Ink direct = Draw(Words({0, 0}, {300, 100}, {{"Gift card", Color::White()}}, 60));
    EXPECT_NEAR(big.Width(), direct.Width(), 2);
    EXPECT_NEAR(big.Height(), direct.Height(), 2);
    int differing = 0;
    std::size_t i = 0;
    for (int y = 540; y < 740; ++y)
        for (int x = 160; x < 560; ++x) differing += !Near(renderer.PixelAt(x, y), first[i++], 40);
    // Up to 2% of the inked pixels may differ by more than 40 in a channel. With 5000 inked
    // pixels, 99 pass and 100 fail.
    EXPECT_LT(differing, direct.pixels / 50) << "of " << direct.pixels << " inked pixels";
}

TEST_F(Text, MeasurerGrowsWithTheFontAndWraps) {
    Vec2 small = measurer.Measure("Hello world", 20, 0);
    Vec2 large = measurer.Measure("Hello world", 40, 0);
    EXPECT_GT(small.x, 0);
    // Glyph sizes are not exactly proportional to the font size, so the ratio may lie between 1.85
    // and 2.15.
    EXPECT_NEAR(large.x / small.x, 2.0f, 0.15f);
    EXPECT_NEAR(large.y / small.y, 2.0f, 0.15f);

    Vec2 oneLine = measurer.Measure("one two three four", 24, 0);
    Vec2 twoLines = measurer.Measure("one\ntwo", 24, 0);
    EXPECT_NEAR(twoLines.y, 2 * oneLine.y, 0.5f);
    // Six tenths of the full width is too narrow for one line but enough for two, given a break
    // between words.
    Vec2 narrow = measurer.Measure("one two three four", 24, oneLine.x * 0.6f);
    EXPECT_LE(narrow.x, oneLine.x * 0.6f + 1);
    EXPECT_NEAR(narrow.y, 2 * oneLine.y, 0.5f);
    // A word wider than the line breaks inside itself rather than overflowing.
    Vec2 word = measurer.Measure("abcdefghijklmnopqrstuvwxyz", 24, 100);
    EXPECT_LE(word.x, 101);
    EXPECT_GE(word.y, 3 * oneLine.y - 0.5f);
    // Fractional sizes scale too: layout asks in canvas units.
    EXPECT_GT(measurer.Measure("Hello world", 20.5f, 0).x, small.x);
    EXPECT_EQ(measurer.Measure("", 24, 0).x, 0);
    EXPECT_NEAR(measurer.Measure("a\tb", 24, 0).x, measurer.Measure("a    b", 24, 0).x, 0.5f) << "a tab is four spaces";
}

} // namespace
