// Text drawn at the window's own scale, and what sets it off from the
// picture behind it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/platform/sdl/FontCache.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "support/TextContrast.h"
#include "tests/engine/platform/RenderTestSupport.h"

namespace {

using engine::Color;
using engine::DrawItem;
using engine::Vec2;
using rendertest::Rgba;

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Found() const { return right >= left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Pixels brighter than `floor` on a dark frame.
Ink FindInk(const engine::OffscreenRenderer& r, int floor = 40) {
    Ink ink;
    const Vec2 size = r.OutputSize();
    for (int y = 0; y < static_cast<int>(size.y); ++y)
        for (int x = 0; x < static_cast<int>(size.x); ++x) {
            const Rgba p = r.PixelAt(x, y);
            if (p.r + p.g + p.b < floor * 3) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// A list whose canvas shows at `scale` pixels per unit on a `screen` target.
engine::DrawList At(Vec2 screen, float scale, Color clear = {0, 0, 0, 1}) {
    engine::DrawList list = rendertest::Scene(clear);
    list.canvasSize = screen * (1.0f / scale);
    return list;
}

class TextRaster : public ::testing::Test {
protected:
    void SetUp() override {
        if (engine::DefaultFontPath().empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
};

struct ScaleCase {
    const char* name;
    Vec2 screen;
    float scale; // the canvas's pixels per unit at that window
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class TextAtTheWindowsScale : public TextRaster, public ::testing::WithParamInterface<ScaleCase> {};

// Under any scale the glyphs are the font's own at the size they show at,
// copied pixel for pixel: a small window's labels are not drawn at another
// size and stretched to this one, which blurs them.
TEST_P(TextAtTheWindowsScale, GlyphsAreTheFontsOwnAtTheSizeShown) {
    const ScaleCase& c = GetParam();
    engine::OffscreenRenderer renderer(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    ASSERT_TRUE(renderer.Ok());
    const std::string words = "Feed boost 59s";
    const float fontSize = 22;
    engine::DrawList list = At(c.screen, c.scale);
    list.items.push_back(rendertest::Words({0.3f, 0.2f}, {400, 60}, {{words, Color::White()}}, fontSize));
    renderer.Render(list);
    const Ink drawn = FindInk(renderer, 1);
    ASSERT_TRUE(drawn.Found());

    engine::FontCache fonts;
    TTF_Font* font = fonts.GetAt(engine::FontRasterSize(fontSize, c.scale));
    ASSERT_TRUE(font);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> glyphs(
        TTF_RenderUTF8_Blended(font, words.c_str(), SDL_Color{255, 255, 255, 255}), SDL_FreeSurface);
    ASSERT_TRUE(glyphs);
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    auto alpha = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
    };
    Ink own;
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (alpha(x, y) >= 1)
                own.left = std::min(own.left, x), own.right = std::max(own.right, x), own.top = std::min(own.top, y),
                own.bottom = std::max(own.bottom, y);
    ASSERT_EQ(drawn.Width(), own.Width()) << "the words are as wide as the font draws them";
    ASSERT_EQ(drawn.Height(), own.Height());
    int differing = 0;
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x) {
            const int want = alpha(own.left + x, own.top + y);
            const Rgba got = renderer.PixelAt(drawn.left + x, drawn.top + y);
            differing += std::abs(got.g - want) > 2;
        }
    EXPECT_EQ(differing, 0) << "of " << own.Width() * own.Height() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Windows, TextAtTheWindowsScale,
                         ::testing::Values(ScaleCase{"Reference720x1280", {720, 1280}, 1},
                                           ScaleCase{"Small700x420", {700, 420}, 420.0f / 1280},
                                           ScaleCase{"Portrait450x800", {450, 800}, 450.0f / 720},
                                           ScaleCase{"Wide1280x720", {1280, 720}, 720.0f / 1280},
                                           ScaleCase{"Large1920x1080", {1920, 1080}, 1080.0f / 1280}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The UI sizes a label's rectangle from the measurer's lines; drawn at a
// window's scale, where glyphs do not grow exactly with the size, the words
// keep those lines: a label that fits on one line never wraps on a small window.
TEST_P(TextAtTheWindowsScale, WordsKeepTheLinesTheLayoutMeasured) {
    const ScaleCase& c = GetParam();
    engine::OffscreenRenderer renderer(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    engine::TtfTextMeasurer measurer;
    const float fontSize = 22;
    const float line = measurer.Measure("Ag", fontSize, 0).y * c.scale;
    for (const char* sentence : {"Every task you collect brings the big award closer.",
                                 "Miss two days and the streak starts over.", "Keys: M mute"}) {
        const std::string words = sentence;
        SCOPED_TRACE(words);
        // Exactly as wide as the measurer finds the words: one line.
        const float width = measurer.Measure(words, fontSize, 0).x;
        ASSERT_NEAR(measurer.Measure(words, fontSize, width).y, measurer.Measure("Ag", fontSize, 0).y, 0.5f);
        engine::DrawList list = At(c.screen, c.scale);
        list.items.push_back(rendertest::Words({0, 0}, {width, 200}, {{words, Color::White()}}, fontSize));
        renderer.Render(list);
        const Ink oneLine = FindInk(renderer);
        ASSERT_TRUE(oneLine.Found());
        EXPECT_LT(oneLine.Height(), 1.4f * line) << "drawn on one line";
        // And a rectangle the measurer breaks in two is drawn on two.
        const float narrow = width * 0.6f;
        const float measuredLines = measurer.Measure(words, fontSize, narrow).y / measurer.Measure("Ag", fontSize, 0).y;
        list.items.back() = rendertest::Words({0, 0}, {narrow, 200}, {{words, Color::White()}}, fontSize);
        renderer.Render(list);
        const Ink lines = FindInk(renderer);
        EXPECT_GT(lines.Height(), (std::round(measuredLines) - 0.6f) * line);
        EXPECT_LT(lines.Height(), (std::round(measuredLines) + 0.4f) * line);
    }
}

// White words on the yellow of a button, as a small and a large window draw them.
TEST_F(TextRaster, AnOutlineSetsLightWordsOffALightPicture) {
    const Color yellow{0.98f, 0.78f, 0.18f, 1};
    for (float scale : {1.0f, 420.0f / 1280}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Vec2 screen{720 * scale, 1280 * scale};
        engine::OffscreenRenderer renderer(static_cast<int>(screen.x), static_cast<int>(screen.y));
        auto contrast = [&](Color outline, float width) {
            engine::DrawList list = At(screen, scale, yellow);
            DrawItem words = rendertest::Words({0, 0}, {500, 80}, {{"Check in free", Color::White()}}, 22);
            words.outlineColor = outline;
            words.outlineWidth = width;
            list.items.push_back(words);
            renderer.Render(list);
            const auto base = testsupport::ReadPixels(renderer);
            return testsupport::MeasureTextItems(renderer, list, 0, 1, {{-250, -40}, {500, 80}}, 22, base);
        };
        const auto bare = contrast({0, 0, 0, 0}, 0);
        ASSERT_GT(bare.glyphPixels, 0);
        EXPECT_LT(bare.ratio, 2) << "white on yellow unaided";
        const auto outlined = contrast({0.54f, 0.24f, 0, 1}, 2.5f);
        EXPECT_GE(outlined.ratio, 4.5);
        EXPECT_NEAR(outlined.glyphPixels, bare.glyphPixels, bare.glyphPixels / 10) << "the glyphs stay as they were";
        // A ring too thin to see at this scale is drawn two pixels wide.
        EXPECT_GE(contrast({0.54f, 0.24f, 0, 1}, 0.5f).ratio, 4.5);
        EXPECT_LT(contrast({0.54f, 0.24f, 0, 0}, 2.5f).ratio, 2) << "a clear outline is no outline";
    }
}

TEST_F(TextRaster, AShadowFallsWhereItsOffsetPoints) {
    engine::OffscreenRenderer renderer(720, 1280);
    auto render = [&](Vec2 offset) {
        engine::DrawList list = At({720, 1280}, 1, Color::White());
        // Clear words: only their shadow shows.
        DrawItem words = rendertest::Words({0, 0}, {400, 100}, {{"Level", {1, 1, 1, 0}}}, 60);
        words.shadowColor = {0, 0, 0, 1};
        words.shadowOffset = offset;
        list.items.push_back(words);
        renderer.Render(list);
    };
    auto inkCentre = [&] {
        double x = 0, y = 0;
        int n = 0;
        for (int py = 540; py < 740; ++py)
            for (int px = 160; px < 560; ++px) {
                const Rgba p = renderer.PixelAt(px, py);
                if (p.r > 128) continue;
                x += px, y += py, ++n;
            }
        return n ? Vec2{static_cast<float>(x / n), static_cast<float>(y / n)} : Vec2{-1, -1};
    };
    render({0.001f, 0});
    const Vec2 still = inkCentre();
    render({6, -6});
    const Vec2 moved = inkCentre();
    ASSERT_GT(still.x, 0);
    EXPECT_NEAR(moved.x - still.x, 6, 1.5f) << "to the right";
    EXPECT_NEAR(moved.y - still.y, 6, 1.5f) << "and down the screen, units running up";
}

// A wheel's label at rest is turned a quarter: its words turn with it, not
// squeezed unturned into the turned box.
TEST_F(TextRaster, QuarterTurnedWordsAreTheUprightOnesTurned) {
    engine::OffscreenRenderer renderer(720, 1280);
    auto render = [&](bool turn) {
        engine::DrawList list = At({720, 1280}, 1);
        DrawItem words = rendertest::Words({128, 70}, {120, 40}, {{"$200", Color::White()}}, 28);
        // A quarter turn as a wheel's sector at rest gives it: sine and
        // cosine a rounding away from 1 and 0, its corners on whole pixels.
        if (turn) words.transform = engine::Affine2D{1.19248806e-08f, -1, 1, 1.19248806e-08f, 128, 70};
        list.items.push_back(words);
        renderer.Render(list);
        return FindInk(renderer);
    };
    const Ink upright = render(false);
    std::vector<Rgba> before;
    for (int y = upright.top; y <= upright.bottom; ++y)
        for (int x = upright.left; x <= upright.right; ++x) before.push_back(renderer.PixelAt(x, y));
    const Ink turned = render(true);
    ASSERT_TRUE(turned.Found());
    EXPECT_NEAR(turned.Width(), upright.Height(), 2);
    EXPECT_NEAR(turned.Height(), upright.Width(), 2);
    // Along the words: the ink of each upright column is the ink of a row
    // of the turned words (a quarter clockwise: the first column on top),
    // give or take the pixel a turned copy rounds to. Unturned words
    // squeezed into the box would spread each row's ink down the rows.
    std::vector<double> along(static_cast<std::size_t>(upright.Width()), 0.0);
    double total = 0;
    for (int y = 0; y < upright.Height(); ++y)
        for (int x = 0; x < upright.Width(); ++x) {
            const double g = before[static_cast<std::size_t>(y) * upright.Width() + x].g;
            along[static_cast<std::size_t>(x)] += g;
            total += g;
        }
    auto rowInk = [&](int y) {
        double ink = 0;
        for (int c = turned.left - 2; c <= turned.right + 2; ++c) ink += renderer.PixelAt(c, y).g;
        return ink;
    };
    // Three neighbours at a time, so half a pixel either way does not count.
    auto near = [&](auto&& ink, int i) { return ink(i - 1) + ink(i) + ink(i + 1); };
    auto column = [&](int x) { return x < 0 || x >= upright.Width() ? 0.0 : along[static_cast<std::size_t>(x)]; };
    double best = 3 * total;
    for (int shift = -2; shift <= 2; ++shift) {
        double off = 0;
        for (int x = 0; x < upright.Width(); ++x)
            off += std::fabs(near(rowInk, turned.top + x + shift) - near(column, x));
        best = std::min(best, off);
    }
    EXPECT_LT(best, 3 * total * 0.25) << "of " << 3 * total;
}

} // namespace
