/*
 * Builds solid pictures, grid and ratio rectangles, and styled text and buttons on top of
 * DebugOverlay's immediate drawing calls. The skin and the background colour are shared state
 * reached by reference, so the methods that change them put the old values back before they return
 * or throw. PrintScrollText takes its backdrop from FullScreenBlackTex, which fills its cache
 * through MakeTex.
 */
#include "game/common/utils/OverlayHelper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/runtime/Engine.h"

namespace KestinCommon {

namespace {

// Shared by later calls until the engine's id changes; callers hold their own reference, so
// replacing it leaves pictures already handed out alive.
std::shared_ptr<const engine::Picture> blackTex;
// The engine it was made for: a new run makes its own at its screen's size.
std::uint64_t blackTexEngine = 0;

// Clamping comes first because a value outside 0 to 1 would not fit the byte. Rounding is to the
// nearest step: 0.5 gives 127.5, stored as 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

std::shared_ptr<const engine::Picture> OverlayHelper::FullScreenBlackTex() {
    engine::Engine* engine = engine::Engine::Current();
    // Id 0 stands for no running engine, so a picture made without one is replaced once an engine
    // with another id runs.
    std::uint64_t id = engine ? engine->Id() : 0;
    if (!blackTex || blackTexEngine != id) {
        engine::Vec2 screen = DebugOverlay::ScreenSize();
        // A screen size below one pixel is raised to 1, since MakeTex throws on zero.
        blackTex = MakeTex(std::max(1, static_cast<int>(screen.x)), std::max(1, static_cast<int>(screen.y)),
                           engine::Color::Black());
        blackTexEngine = id;
    }
    return blackTex;
}

std::shared_ptr<engine::Picture> OverlayHelper::MakeTex(int width, int height, engine::Color col) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("OverlayHelper.MakeTex: the size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is not above 0");
    auto picture = std::make_shared<engine::Picture>();
    picture->width = width;
    picture->height = height;
    const std::uint8_t rgba[4] = {Byte(col.r), Byte(col.g), Byte(col.b), Byte(col.a)};
    // Both factors are widened before multiplying, so a large picture does not overflow int. Four
    // bytes go to a pixel: 2x3 takes 24.
    picture->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) std::copy(rgba, rgba + 4, picture->pixels.begin() + i);
    picture->path = "overlay:" + std::to_string(width) + "x" + std::to_string(height);
    return picture;
}

void OverlayHelper::PrintShadowedText(const std::string& text, const OverlayRect& rect, int fontSize) {
    OverlayStyle style = DebugOverlay::Skin().label;
    style.fontSize = static_cast<float>(fontSize);
    style.textColor = engine::Color::Black();
    DebugOverlay::Label({rect.x + 1.5f, rect.y + 1.5f, rect.width, rect.height}, text, style);
    style.textColor = engine::Color::White();
    DebugOverlay::Label(rect, text, style);
}

void OverlayHelper::PrintScrollText(const std::string& text, const OverlayRect& rect, engine::Vec2& scrollPosition) {
    // This is the live skin, not a copy: the widths set below are what the scroll view finds while
    // it draws, which is why they have to be undone.
    OverlaySkin& skin = DebugOverlay::Skin();
    // Each style comes back from its own copy.
    const OverlayStyle scrollbar = skin.verticalScrollbar;
    const OverlayStyle thumb = skin.verticalScrollbarThumb;
    // On a screen 720 pixels wide the bar is 36 pixels.
    const float barWidth = DebugOverlay::ScreenSize().x * 0.05f;
    skin.verticalScrollbar.fixedWidth = barWidth;
    skin.verticalScrollbarThumb.fixedWidth = barWidth;

    OverlayStyle view = skin.scrollView;
    view.alignment = engine::TextAlign::UpperLeft;
    OverlayStyle box = skin.box;
    box.wordWrap = true;
    box.alignment = engine::TextAlign::MiddleLeft;
    box.fontSize = 23;
    box.background = FullScreenBlackTex();

    // The destructor puts both styles back on a normal return and when a drawing call throws. It
    // refers to the copies above, so it must be declared after them: locals are destroyed in
    // reverse order.
    struct Restore {
        OverlaySkin& skin;
        const OverlayStyle& scrollbar;
        const OverlayStyle& thumb;
        ~Restore() {
            skin.verticalScrollbar = scrollbar;
            skin.verticalScrollbarThumb = thumb;
        }
    } restore{skin, scrollbar, thumb};

    DebugOverlay::BeginArea(rect);
    // The new position goes back into the caller's variable, which has to live on between passes
    // for the view to stay scrolled.
    scrollPosition = DebugOverlay::BeginScrollView(scrollPosition, rect.width, rect.height, view);
    DebugOverlay::LayoutBox(text, box);
    DebugOverlay::EndScrollView();
    DebugOverlay::EndArea();
}

OverlayRect OverlayHelper::RatioRect(float x, float y, float widget, float heiht) {
    engine::Vec2 screen = DebugOverlay::ScreenSize();
    return {x * screen.x, y * screen.y, widget * screen.x, heiht * screen.y};
}

OverlayRect OverlayHelper::LayoutIndexRect(int index, int countPerRow, float itemRWidget, float itemRHeight,
                                           float startRX, float startRY) {
    if (countPerRow <= 0) throw std::invalid_argument("OverlayHelper.LayoutIndexRect: countPerRow must be above 0");
    engine::Vec2 screen = DebugOverlay::ScreenSize();
    // Sizes and start are cut to whole pixels before the grid step is worked out, so the gap stays
    // exactly 5. With 3 per row, width 0.25 and height 0.125 on a 720x1280 screen, cells are
    // 180x160; index 5 is column 2, row 1, which lies 370 right of and 165 below the start.
    int w = static_cast<int>(itemRWidget * screen.x);
    int h = static_cast<int>(itemRHeight * screen.y);
    int x = static_cast<int>(startRX * screen.x) + (w + 5) * (index % countPerRow);
    int y = static_cast<int>(startRY * screen.y) + (h + 5) * (index / countPerRow);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

void OverlayHelper::DrawButton(const std::string& label, const std::function<void()>& onClick, engine::Color color,
                               float width, float height) {
    // A reference to the overlay's own colour: assigning to it tints the button, and both ways out
    // of the try block must write the old value back.
    engine::Color& background = DebugOverlay::BackgroundColor();
    const engine::Color before = background;
    background = color;
    bool pressed = false;
    try {
        pressed = DebugOverlay::LayoutButton(label, DebugOverlay::Skin().button, width, height);
    } catch (...) {
        background = before;
        throw;
    }
    background = before;
    // Runs after the colour is restored, so whatever the callback draws is not tinted, and an
    // exception from it leaves the colour as it was.
    if (pressed && onClick) onClick();
}

} // namespace KestinCommon
