/*
 * Checks the drawing helpers of the debug overlay: textures, rectangles, shadowed text, scrolling
 * text and buttons. Drawing is allowed inside an overlay pass, so most tests hand a lambda to Pass
 * and then inspect the items the overlay recorded. Input is queued first and answered by the next
 * pass, which is why tests with clicks or the wheel draw once, queue, and draw again. The overlay
 * is one shared instance reached through DebugOverlay::Instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/utils/DebugOverlay.h"
#include "game/common/utils/OverlayHelper.h"
#include "support/TestWorld.h"

using KestinCommon::DebugOverlay;
using KestinCommon::OverlayHelper;
using KestinCommon::OverlayRect;
using Item = KestinCommon::DebugOverlay::Item;

namespace {

class OverlayHelperTest : public ::testing::Test {
protected:
    // Runs one drawing pass with `draw` as the only drawer.
    void Pass(const std::function<void()>& draw) {
        DebugOverlay& overlay = DebugOverlay::Instance();
        // Held in a local so that the connection lasts through RunPass and ends with this method.
        // The drawers capture a test's locals by reference and must not be called after that test.
        engine::Connection drawer = overlay.AddDrawer(draw);
        overlay.RunPass();
    }
    const std::vector<Item>& Items() { return DebugOverlay::Instance().Items(); }
    // The pointers lead into the overlay's own list, so they are good only until that list
    // changes; fetch them again after another pass.
    std::vector<const Item*> Texts() {
        std::vector<const Item*> out;
        for (const Item& i : Items())
            if (i.kind == Item::Kind::Text) out.push_back(&i);
        return out;
    }
    engine::Vec2 Screen() { return DebugOverlay::ScreenSize(); }

    // GoogleTest builds a new fixture for each test, so each one starts with its own world.
    testsupport::TestWorld world;
};

TEST_F(OverlayHelperTest, MakeTexFillsEveryPixelAndRefusesAnEmptySize) {
    auto tex = OverlayHelper::MakeTex(3, 2, {1, 0, 0, 0.5f});
    ASSERT_EQ(tex->width, 3);
    ASSERT_EQ(tex->height, 2);
    // 3 x 2 pixels with 4 bytes each make 24, which is why the loop below steps by 4.
    ASSERT_EQ(tex->pixels.size(), 24u);
    for (std::size_t i = 0; i < tex->pixels.size(); i += 4) {
        EXPECT_EQ(tex->pixels[i], 255);
        EXPECT_EQ(tex->pixels[i + 1], 0);
        // Half opacity is 0.5 x 255 = 127.5, which rounds up to 128.
        EXPECT_EQ(tex->pixels[i + 3], 128);
    }
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{0, 4}, Case{4, 0}, Case{-1, 4}, Case{4, -3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_THROW(OverlayHelper::MakeTex(c.w, c.h, engine::Color::White()), std::invalid_argument);
    }
}

TEST_F(OverlayHelperTest, TheBlackScreenTextureIsMadeOnceAtTheScreensSize) {
    auto black = OverlayHelper::FullScreenBlackTex();
    EXPECT_EQ(black->width, static_cast<int>(Screen().x));
    EXPECT_EQ(black->height, static_cast<int>(Screen().y));
    EXPECT_EQ(black->pixels[0], 0);
    EXPECT_EQ(black->pixels[3], 255);
    // Compares the pointers, not the pixels: the second call must hand back the same texture.
    EXPECT_EQ(OverlayHelper::FullScreenBlackTex(), black);
}

TEST_F(OverlayHelperTest, RectanglesFromScreenFractions) {
    const engine::Vec2 s = Screen();
    EXPECT_EQ(OverlayHelper::RatioRect(0.5f, 0.25f, 0.1f, 0.2f),
              (OverlayRect{0.5f * s.x, 0.25f * s.y, 0.1f * s.x, 0.2f * s.y}));
    struct Case {
        int index;
        int column, row;
    };
    // Sizes and origin are cut to whole pixels before the cells are placed, so the expected values
    // must be cut the same way to match exactly.
    const int w = static_cast<int>(0.1f * s.x), h = static_cast<int>(0.05f * s.y);
    const int x0 = static_cast<int>(0.2f * s.x), y0 = static_cast<int>(0.1f * s.y);
    // The index runs along a row first: with 3 columns, index 4 is column 4 % 3 = 1 and row 4 / 3
    // = 1. Neighbouring cells are 5 pixels apart.
    for (const Case& c : {Case{0, 0, 0}, Case{2, 2, 0}, Case{3, 0, 1}, Case{4, 1, 1}, Case{8, 2, 2}}) {
        SCOPED_TRACE(c.index);
        OverlayRect r = OverlayHelper::LayoutIndexRect(c.index, 3, 0.1f, 0.05f, 0.2f, 0.1f);
        EXPECT_EQ(r.x, x0 + (w + 5) * c.column);
        EXPECT_EQ(r.y, y0 + (h + 5) * c.row);
        EXPECT_EQ(r.width, w);
        EXPECT_EQ(r.height, h);
    }
    // Zero columns would mean dividing by zero, so the call must refuse it.
    EXPECT_THROW(OverlayHelper::LayoutIndexRect(1, 0, 0.1f, 0.1f, 0, 0), std::invalid_argument);
}

TEST_F(OverlayHelperTest, DrawingBelongsInTheOverlaysPass) {
    EXPECT_THROW(OverlayHelper::PrintShadowedText("x", {0, 0, 10, 10}), std::logic_error);
    EXPECT_THROW(OverlayHelper::DrawButton("x", nullptr, engine::Color::White()), std::logic_error);
    EXPECT_EQ(DebugOverlay::Drawing(), nullptr);
}

TEST_F(OverlayHelperTest, ShadowedTextIsBlackOffsetThenWhite) {
    Pass([] { OverlayHelper::PrintShadowedText("fps 60", {100, 200, 300, 40}, 20); });
    std::vector<const Item*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "fps 60");
    EXPECT_EQ(texts[0]->color, engine::Color::Black());
    EXPECT_EQ(texts[1]->color, engine::Color::White());
    // The black copy lies 1.5 to the right of and below the white one. It comes first in the list,
    // so the white text is drawn over it.
    EXPECT_FLOAT_EQ(texts[0]->rect.x - texts[1]->rect.x, 1.5f);
    EXPECT_FLOAT_EQ(texts[0]->rect.y - texts[1]->rect.y, 1.5f);
    EXPECT_FLOAT_EQ(texts[0]->fontSize, 20);
}

TEST_F(OverlayHelperTest, ScrollTextRestoresTheScrollbarStylesAndScrolls) {
    KestinCommon::OverlaySkin before;
    KestinCommon::OverlaySkin after;
    float barWidth = 0;
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "line " + std::to_string(i) + "\n";
    // The scroll position belongs to the caller and is passed by reference, so it carries over
    // from one pass to the next.
    engine::Vec2 scroll{0, 0};
    auto draw = [&] {
        // The skin is shared by whatever is drawn, so the copies around the call show whether the
        // helper put back the styles it changed.
        before = DebugOverlay::Skin();
        OverlayHelper::PrintScrollText(longText, {10, 10, 400, 300}, scroll);
        after = DebugOverlay::Skin();
    };
    Pass(draw);
    EXPECT_EQ(after, before);
    Pass(draw); // the view knows its content from the last pass
    // The scrollbar's track: the quad at the view's right edge.
    for (const Item& i : Items())
        if (i.kind == Item::Kind::Quad && std::fabs(i.rect.x + i.rect.width - 410) < 0.01f && i.rect.height > 200)
            barWidth = i.rect.width;
    EXPECT_FLOAT_EQ(barWidth, Screen().x * 0.05f);
    EXPECT_EQ(scroll.y, 0);

    // The point lies inside the view, which spans 10 to 410 across and 10 to 310 down. A negative
    // y scrolls towards the end of the text.
    DebugOverlay::Instance().QueueWheel({100, 100}, {0, -3});
    Pass(draw);
    EXPECT_GT(scroll.y, 0) << "the wheel scrolled the view";
    EXPECT_EQ(after, before);
    for (const Item* t : Texts()) {
        EXPECT_GE(t->rect.y, 10 - 0.5f);
        EXPECT_LE(t->rect.y + t->rect.height, 310 + 0.5f) << "only lines inside the view show";
    }
}

TEST_F(OverlayHelperTest, ButtonsAnswerAClickOnWhatWasDrawnAndRestoreTheBackground) {
    int clicks = 0;
    engine::Color during{}, afterwards{};
    auto draw = [&] {
        // Set to a known colour first, so that afterwards can show whether the button restored it.
        DebugOverlay::BackgroundColor() = engine::Color::White();
        OverlayHelper::DrawButton(
            "Report", [&] { ++clicks; }, {0, 1, 0, 1}, 200, 50);
        afterwards = DebugOverlay::BackgroundColor();
    };
    Pass(draw);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(DebugOverlay::Instance().Interactive().empty());
    OverlayRect button = DebugOverlay::Instance().Interactive().front();
    EXPECT_FLOAT_EQ(button.width, 200);
    EXPECT_FLOAT_EQ(button.height, 50);
    for (const Item& i : Items())
        if (i.kind == Item::Kind::Quad && i.rect == button) during = i.color;
    EXPECT_EQ(during, (engine::Color{0, 1, 0, 1})) << "drawn on the button's colour";
    EXPECT_EQ(afterwards, engine::Color::White());
    EXPECT_EQ(clicks, 0);

    DebugOverlay::Instance().QueueClick({button.x + 5, button.y + 5});
    Pass(draw);
    EXPECT_EQ(clicks, 1);
    // Nothing new was queued, so a higher count would mean that the old click was kept.
    Pass(draw);
    EXPECT_EQ(clicks, 1) << "a click is answered once";
    DebugOverlay::Instance().QueueClick({button.x + button.width + 50, button.y + 5});
    Pass(draw);
    EXPECT_EQ(clicks, 1) << "a click beside it is not for it";
}

TEST_F(OverlayHelperTest, TheOverlayDrawsEachFrameAndSurvivesSceneLoads) {
    DebugOverlay& overlay = DebugOverlay::Instance();
    int passes = 0;
    engine::Connection drawer = overlay.AddDrawer([&] {
        ++passes;
        OverlayHelper::PrintShadowedText("hello", {0, 0, 100, 30});
    });
    world.Frames(2);
    EXPECT_EQ(passes, 2);
    // Two items are one shadowed text, black and white. Two frames would have left four if the
    // list were not started afresh for each pass.
    EXPECT_EQ(Texts().size(), 2u);
    world.engine->GetScene().UnloadScene();
    world.Frames(1);
    // Unloading the scene must leave the same overlay in place with its drawer still connected, so
    // the third frame raises the count to 3.
    EXPECT_EQ(DebugOverlay::Live(), &overlay);
    EXPECT_EQ(passes, 3);
}

} // namespace
