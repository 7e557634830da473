#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/DrawList.h"

namespace KestinCommon {

class OverlayGraphic;

// A rectangle of the screen in pixels: origin at the top left, y down.
struct OverlayRect {
    float x = 0, y = 0, width = 0, height = 0;

    bool Contains(engine::Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const OverlayRect&) const = default;
};

// How the overlay draws one kind of element. Sizes are pixels.
struct OverlayStyle {
    float fontSize = 16;
    engine::Color textColor = engine::Color::White();
    engine::TextAlign alignment = engine::TextAlign::UpperLeft;
    bool wordWrap = false;
    // Stretched over the element, tinted by the background colour; null: none.
    std::shared_ptr<const engine::Picture> background;
    // 0: sized by the content or the layout.
    float fixedWidth = 0;
    float fixedHeight = 0;
    float padding = 4;

    bool operator==(const OverlayStyle&) const = default;
};

// The styles the overlay draws with, kept from frame to frame.
struct OverlaySkin {
    OverlayStyle label;
    OverlayStyle box;
    OverlayStyle button;
    OverlayStyle scrollView;
    OverlayStyle verticalScrollbar;
    OverlayStyle verticalScrollbarThumb;

    bool operator==(const OverlaySkin&) const = default;
};

// An immediate-mode debug overlay drawn above everything, through the UI's
// own draw list. Code that shows something on it adds a drawer; once a
// frame (after the updates, routines and tweens) the overlay runs its
// drawing pass, in which the drawers call the operations below (and
// OverlayHelper). The pass's output is what the next draw shows; a button
// answers a click the player made on what the previous pass drew.
//
// It lives on its own object "[DebugOverlay]", kept across scene loads: a
// root canvas at SortingOrder that catches the pointer only over the
// buttons and scroll views drawn.
class DebugOverlay : public engine::Component {
public:
    using Drawer = std::function<void()>;
    static constexpr int SortingOrder = 30000;

    // The overlay of the running scene, made on first use; throws
    // std::logic_error without a running engine.
    static DebugOverlay& Instance();
    // The running scene's overlay, or null when none was made.
    static DebugOverlay* Live();

    // Drawn in every pass while the connection lives.
    engine::Connection AddDrawer(Drawer drawer);
    std::size_t DrawerCount() const { return drawers.Count(); }

    // The overlay whose drawing pass is running; null outside a pass.
    static DebugOverlay* Drawing();
    // Runs the drawing pass now (the overlay does it itself each frame).
    void RunPass();

    // ---- For the drawing pass. Each throws std::logic_error outside it.
    static OverlaySkin& Skin();
    static engine::Color& BackgroundColor();
    // The screen the overlay draws on, in pixels (outside a pass too).
    static engine::Vec2 ScreenSize();
    // Pixel size of a text in a style; wrapped at `wrapWidth` when above 0.
    static engine::Vec2 MeasureText(const std::string& text, float fontSize, float wrapWidth = 0);

    static void DrawTexture(const OverlayRect& rect, std::shared_ptr<const engine::Picture> picture,
                            engine::Color tint = engine::Color::White());
    // A straight line `width` pixels wide between two screen points. Like a
    // text line it is whole or not there: dropped only when wholly outside
    // the current area.
    static void DrawLine(engine::Vec2 from, engine::Vec2 to, engine::Color color, float width = 2);
    static void Label(const OverlayRect& rect, const std::string& text, const OverlayStyle& style);
    // The style's background (tinted by the background colour) and its text.
    static void Box(const OverlayRect& rect, const std::string& text, const OverlayStyle& style);
    // True in the pass after the player clicked it.
    static bool Button(const OverlayRect& rect, const std::string& text, const OverlayStyle& style);

    // Layout: elements stack downwards in the current area, 4 pixels apart.
    // The whole screen is the area until BeginArea.
    static void BeginArea(const OverlayRect& rect);
    static void EndArea();
    // -1: sized by its label (or the style's fixed size).
    static bool LayoutButton(const std::string& text, const OverlayStyle& style, float width = -1, float height = -1);
    // As wide as the area (less a shown scrollbar), as tall as its text.
    static void LayoutBox(const std::string& text, const OverlayStyle& style);
    // A view of `width` x `height` in the current area whose content scrolls
    // with the wheel; returns the scroll position (clamped to the content
    // of the last pass). Draws the vertical scrollbar in the skin's
    // scrollbar styles, as wide as the scrollbar's fixed width.
    static engine::Vec2 BeginScrollView(engine::Vec2 scrollPosition, float width, float height,
                                        const OverlayStyle& style);
    static void EndScrollView();

    // ---- What the last pass drew, in pixels (tests and the graphic read it).
    struct Item {
        enum class Kind { Quad, Text, Line } kind = Kind::Quad;
        OverlayRect rect; // a line's: the box around it
        engine::Color color = engine::Color::White();
        std::shared_ptr<const engine::Picture> picture;
        std::string text;
        float fontSize = 16;
        engine::TextAlign alignment = engine::TextAlign::UpperLeft;
        // Line only.
        engine::Vec2 from, to;
        float lineWidth = 0;
    };
    const std::vector<Item>& Items() const { return shown; }
    // Where the pointer is caught: the buttons and views of the last pass.
    const std::vector<OverlayRect>& Interactive() const { return shownInteractive; }

    // Input from the overlay's graphic, in pixels, for the next pass.
    void QueueClick(engine::Vec2 pixel) { pendingClick = pixel; }
    void QueueWheel(engine::Vec2 pixel, engine::Vec2 notches);

    void Awake() override;
    void LateUpdate() override;

private:
    struct Area {
        OverlayRect rect;
        engine::Vec2 origin; // top left of the content
        float cursor = 0;    // next element's top, below origin
        float reserved = 0;  // a scrollbar's width on the right
        OverlayRect clip;    // what may show
        bool scroll = false;
        float scrollY = 0;
        std::size_t viewIndex = 0;
    };
    struct ViewMemory {
        float contentHeight = 0;
    };

    static DebugOverlay& Pass();
    Area& Current();
    OverlayRect Take(float width, float height);
    void Add(Item item, const OverlayRect& clip);
    void AddText(const OverlayRect& rect, const std::string& text, const OverlayStyle& style, const OverlayRect& clip);

    engine::Event<> drawers;
    Area baseArea;
    OverlaySkin skin;
    engine::Color backgroundColor = engine::Color::White();

    std::vector<Item> building;
    std::vector<OverlayRect> buildingInteractive;
    std::vector<Item> shown;
    std::vector<OverlayRect> shownInteractive;
    std::vector<Area> areas;
    std::vector<ViewMemory> views; // by order in the pass, from the last pass
    std::vector<ViewMemory> viewsNow;
    std::optional<engine::Vec2> pendingClick;
    std::optional<engine::Vec2> wheelAt;
    engine::Vec2 wheelNotches;
    bool drawing = false;

    static inline engine::Handle<DebugOverlay> live;
    static inline DebugOverlay* passing = nullptr;
};

} // namespace KestinCommon
