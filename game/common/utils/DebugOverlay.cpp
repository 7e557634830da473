/*
 * Draws an immediate-mode overlay: each LateUpdate runs one pass in which the registered drawers
 * call the static drawing functions again from scratch. Those functions find their overlay through
 * `passing`, which is set only during a pass, and append to the building lists, placed and clipped
 * by the top of a stack of areas. When the drawers are done, the finished lists are swapped into
 * the shown ones. Clicks and wheel turns wait for the next pass, where the first control that
 * matches takes them. Scroll views also rely on the previous pass, because a content height is
 * known only once the view has ended.
 */
#include "game/common/utils/DebugOverlay.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UISystem.h"
#include "game/common/utils/OverlayGraphic.h"

namespace KestinCommon {

namespace {

// Gap left below each laid-out element, the last one included.
constexpr float kSpacing = 4;
constexpr float kDefaultScrollbarWidth = 12;
// Pixels a wheel notch scrolls.
constexpr float kWheelStep = 40;

// A one-pixel picture that can be stretched over a rectangle of one colour. Channels are clamped
// and then rounded to bytes: 0.6 gives 153.
std::shared_ptr<const engine::Picture> Solid(float r, float g, float b, float a) {
    auto picture = std::make_shared<engine::Picture>();
    picture->width = 1;
    picture->height = 1;
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    picture->pixels = {byte(r), byte(g), byte(b), byte(a)};
    picture->path = "overlay:solid";
    return picture;
}

OverlaySkin DefaultSkin() {
    OverlaySkin skin;
    skin.box.background = Solid(0, 0, 0, 0.6f);
    skin.button.background = Solid(0.35f, 0.35f, 0.35f, 0.9f);
    skin.button.alignment = engine::TextAlign::MiddleCenter;
    skin.verticalScrollbar.background = Solid(0.15f, 0.15f, 0.15f, 0.8f);
    skin.verticalScrollbar.fixedWidth = kDefaultScrollbarWidth;
    skin.verticalScrollbarThumb.background = Solid(0.7f, 0.7f, 0.7f, 0.9f);
    skin.verticalScrollbarThumb.fixedWidth = kDefaultScrollbarWidth;
    return skin;
}

// Rectangles that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to 30
// give x0 = 20, x1 = 10 and width 0. Callers test for this to skip what is out of sight.
OverlayRect Intersect(const OverlayRect& a, const OverlayRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The result is always above 0, because MeasureText divides by it. Without a UI system, pixels and
// canvas units are taken as equal.
float ViewportScale() {
    engine::UISystem* ui = engine::UISystem::Current();
    if (!ui) return 1;
    float s = ui->Viewport(ui->ScreenSize()).Scale();
    return s > 0 ? s : 1;
}

// Lines of the text as shown at `width` pixels (0: only its own breaks). A
// word wider than the line keeps a line of its own.
std::vector<std::string> WrapLines(const std::string& text, float fontSize, float width) {
    std::vector<std::string> lines;
    std::string_view rest(text);
    while (true) {
        // Without a further break, substr takes the whole rest. Each break starts a new line even
        // when nothing follows, so "a\n" gives "a" and an empty line.
        auto newline = rest.find('\n');
        std::string_view paragraph = rest.substr(0, newline);
        if (width <= 0) {
            lines.emplace_back(paragraph);
        } else {
            std::string line;
            std::size_t start = 0;
            // False until the paragraph's first word is placed. That word is accepted without
            // measuring, which is how a word that is too wide still gets its line.
            bool any = false;
            // The bound includes size() so that an empty paragraph still runs once and yields its
            // empty line, and a space at the very end is kept.
            while (start <= paragraph.size()) {
                auto space = paragraph.find(' ', start);
                std::string_view word =
                    paragraph.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
                std::string candidate = any ? line + " " + std::string(word) : std::string(word);
                // With room for six equal characters, "aa bbb cc" first grows to "aa bbb"; adding
                // "cc" would exceed the width, so "aa bbb" is stored and "cc" starts the next
                // line.
                if (any && DebugOverlay::MeasureText(candidate, fontSize).x > width) {
                    lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = std::move(candidate);
                }
                any = true;
                if (space == std::string_view::npos) break;
                start = space + 1;
            }
            lines.push_back(line);
        }
        if (newline == std::string_view::npos) break;
        rest = rest.substr(newline + 1);
    }
    return lines;
}

} // namespace

// Returns the live overlay or builds a new one on its own object, which is kept across scene
// loads. The graphic and `live` hold handles to the overlay. Throws std::logic_error when no
// engine runs.
DebugOverlay& DebugOverlay::Instance() {
    if (DebugOverlay* existing = Live()) return *existing;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("DebugOverlay needs a running engine");
    engine::Scene& scene = engine->GetScene();
    engine::SceneObject* object = scene.CreateObject("[DebugOverlay]");
    scene.DontDestroyOnLoad(object);
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->sortingOrder = SortingOrder;
    object->AddComponent<engine::HitTester>();
    auto* graphic = object->AddComponent<OverlayGraphic>();
    auto* overlay = object->AddComponent<DebugOverlay>();
    graphic->overlay = engine::Handle<DebugOverlay>(overlay);
    live = engine::Handle<DebugOverlay>(overlay);
    return *overlay;
}

// An overlay counts as live only while it is not being destroyed and belongs to the current
// engine's scene. After an engine restart, the old one is thus ignored and Instance makes another.
DebugOverlay* DebugOverlay::Live() {
    DebugOverlay* overlay = live.Get();
    engine::Engine* engine = engine::Engine::Current();
    if (!overlay || overlay->IsDestroying() || !engine || overlay->GetScene() != &engine->GetScene()) return nullptr;
    return overlay;
}

void DebugOverlay::Awake() { skin = DefaultSkin(); }

engine::Connection DebugOverlay::AddDrawer(Drawer drawer) {
    return drawers.Connect([this, drawer = std::move(drawer)] {
        // Each drawer starts from the whole screen; one that throws or
        // leaves an area open spoils only its own part.
        areas.assign(1, baseArea);
        // A std::exception is logged here, so the drawers after this one still run. An empty
        // drawer is accepted and draws nothing.
        try {
            if (drawer) drawer();
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
        // The base area is always there, so only entries above the first were left open.
        if (areas.size() > 1)
            engine::Log::Error("DebugOverlay: a drawer left " + std::to_string(areas.size() - 1) + " area(s) open");
    });
}

// Null outside a pass, so code can ask before drawing, where Pass would throw.
DebugOverlay* DebugOverlay::Drawing() { return passing; }

DebugOverlay& DebugOverlay::Pass() {
    if (!passing) throw std::logic_error("DebugOverlay: overlay drawing belongs in the overlay's drawing pass");
    return *passing;
}

void DebugOverlay::LateUpdate() { RunPass(); }

void DebugOverlay::RunPass() {
    // A drawer that reaches RunPass again must not clear the lists being filled.
    if (drawing) return;
    // After the swap at the end of a pass, these lists hold older content, so they are emptied
    // before drawing.
    building.clear();
    buildingInteractive.clear();
    viewsNow.clear();
    engine::Vec2 screen = ScreenSize();
    const OverlayRect whole{0, 0, screen.x, screen.y};
    const Area base{whole, {0, 0}, 0, 0, whole};

    // Remembered so that a pass started inside another overlay's pass hands the static functions
    // back to that overlay.
    DebugOverlay* outer = passing;
    passing = this;
    drawing = true;
    baseArea = base;
    // A drawer may add or remove drawers.
    drawers.Invoke();
    areas.clear();
    drawing = false;
    passing = outer;

    // Swapping only after all drawers have run keeps half-built content out of the shown lists.
    // The content heights measured in this pass become the ones BeginScrollView reads in the next.
    shown.swap(building);
    shownInteractive.swap(buildingInteractive);
    views.swap(viewsNow);
    // Input that nothing drawn took is dropped, not kept for later.
    pendingClick.reset();
    wheelAt.reset();
}

// Only the latest wheel event before a pass is kept; its notches replace earlier ones and are not
// added up.
void DebugOverlay::QueueWheel(engine::Vec2 pixel, engine::Vec2 notches) {
    wheelAt = pixel;
    wheelNotches = notches;
}

OverlaySkin& DebugOverlay::Skin() { return Pass().skin; }

engine::Color& DebugOverlay::BackgroundColor() { return Pass().backgroundColor; }

// The fixed size stands in when there is no UI system, so layout still has a screen to work with.
engine::Vec2 DebugOverlay::ScreenSize() {
    if (engine::UISystem* ui = engine::UISystem::Current()) return ui->ScreenSize();
    return {720, 1280};
}

engine::Vec2 DebugOverlay::MeasureText(const std::string& text, float fontSize, float wrapWidth) {
    // The measurer works in canvas units; the overlay in pixels.
    float s = ViewportScale();
    // With scale 2, font size 20 and wrap width 300 are measured as 10 and 150, and a result of 80
    // by 12 is returned as 160 by 24. A wrap width of 0 stays 0, for no wrapping.
    engine::Vec2 size = engine::GetTextMeasurer().Measure(text, fontSize / s, wrapWidth > 0 ? wrapWidth / s : 0);
    return size * s;
}

// The stack is filled before each drawer and cleared after the pass. The reference is valid only
// until an area is pushed or popped.
DebugOverlay::Area& DebugOverlay::Current() {
    if (areas.empty()) throw std::logic_error("DebugOverlay: overlay drawing belongs in the overlay's drawing pass");
    return areas.back();
}

// Reserves the next strip of the current area and moves the cursor below it. A negative width
// means all that is left beside the scrollbar. Starting at cursor 0, a height of 20 leaves the
// cursor at 24.
OverlayRect DebugOverlay::Take(float width, float height) {
    Area& area = Current();
    float available = std::max(0.0f, area.rect.width - area.reserved);
    OverlayRect r{area.origin.x, area.origin.y + area.cursor, width < 0 ? available : width, std::max(0.0f, height)};
    area.cursor += r.height + kSpacing;
    return r;
}

// Stores the item with its rectangle cut to the clip, or not at all when nothing of it is visible.
void DebugOverlay::Add(Item item, const OverlayRect& clip) {
    OverlayRect visible = Intersect(item.rect, clip);
    if (visible.width <= 0 || visible.height <= 0) return;
    item.rect = visible;
    building.push_back(std::move(item));
}

void DebugOverlay::AddText(const OverlayRect& rect, const std::string& text, const OverlayStyle& style,
                           const OverlayRect& clip) {
    if (text.empty()) return;
    OverlayRect inner{rect.x + style.padding, rect.y + style.padding, std::max(0.0f, rect.width - 2 * style.padding),
                      std::max(0.0f, rect.height - 2 * style.padding)};
    std::vector<std::string> lines = WrapLines(text, style.fontSize, style.wordWrap ? inner.width : 0);
    float lineHeight = MeasureText("Ag", style.fontSize).y;
    float total = lineHeight * static_cast<float>(lines.size());
    // The alignment value is read as row * 3 + column, so 5 gives row 1, column 2. The row places
    // the whole block of lines at the top, middle or bottom.
    int row = static_cast<int>(style.alignment) / 3;
    int column = static_cast<int>(style.alignment) % 3;
    float top = row == 0   ? inner.y
                : row == 1 ? inner.y + (inner.height - total) * 0.5f
                           : inner.y + inner.height - total;
    // Every line gets a rectangle exactly one line high, so the middle row is used with the column
    // kept.
    auto lineAlign = static_cast<engine::TextAlign>(3 + column);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        OverlayRect line{inner.x, top + lineHeight * static_cast<float>(i), inner.width, lineHeight};
        // Lines are whole or not there: the draw list has no clipping.
        if (line.y < clip.y - 0.5f || line.y + line.height > clip.y + clip.height + 0.5f) continue;
        // An empty line needs no item, yet it keeps its space because positions come from the
        // index.
        if (lines[i].empty()) continue;
        Item item;
        item.kind = Item::Kind::Text;
        item.rect = line;
        item.color = style.textColor;
        item.text = lines[i];
        item.fontSize = style.fontSize;
        item.alignment = lineAlign;
        building.push_back(std::move(item));
    }
}

void DebugOverlay::DrawTexture(const OverlayRect& rect, std::shared_ptr<const engine::Picture> picture,
                               engine::Color tint) {
    DebugOverlay& self = Pass();
    Item item;
    item.rect = rect;
    item.color = tint;
    item.picture = std::move(picture);
    self.Add(std::move(item), self.Current().clip);
}

void DebugOverlay::DrawLine(engine::Vec2 from, engine::Vec2 to, engine::Color color, float width) {
    DebugOverlay& self = Pass();
    const float half = width * 0.5f;
    // Half the line width is added on every side, so a level line has a height and is not taken
    // for invisible: from (10, 50) to (110, 50) with width 2 the box is 102 by 2 at (9, 49). The
    // clip only decides whether the line is stored; its end points stay uncut.
    OverlayRect box{std::min(from.x, to.x) - half, std::min(from.y, to.y) - half, std::fabs(to.x - from.x) + width,
                    std::fabs(to.y - from.y) + width};
    OverlayRect visible = Intersect(box, self.Current().clip);
    if (visible.width <= 0 || visible.height <= 0) return;
    Item item;
    item.kind = Item::Kind::Line;
    item.rect = box;
    item.color = color;
    item.from = from;
    item.to = to;
    item.lineWidth = width;
    self.building.push_back(std::move(item));
}

// Draws the text alone; a background in the style is ignored, unlike in Box.
void DebugOverlay::Label(const OverlayRect& rect, const std::string& text, const OverlayStyle& style) {
    DebugOverlay& self = Pass();
    self.AddText(rect, text, style, self.Current().clip);
}

// The background goes into the list before the text, so the order of the items keeps the text
// after it.
void DebugOverlay::Box(const OverlayRect& rect, const std::string& text, const OverlayStyle& style) {
    DebugOverlay& self = Pass();
    if (style.background) DrawTexture(rect, style.background, self.backgroundColor);
    self.AddText(rect, text, style, self.Current().clip);
}

// Draws the button and returns true in the one pass where a waiting click falls on it.
bool DebugOverlay::Button(const OverlayRect& rect, const std::string& text, const OverlayStyle& style) {
    DebugOverlay& self = Pass();
    Box(rect, text, style);
    // Only the visible part reacts, so a button scrolled out of its view cannot be pressed.
    OverlayRect hit = Intersect(rect, self.Current().clip);
    if (hit.width <= 0 || hit.height <= 0) return false;
    self.buildingInteractive.push_back(hit);
    if (self.pendingClick && hit.Contains(*self.pendingClick)) {
        // Clearing the click lets it press one button only: where two overlap, the one drawn first
        // takes it.
        self.pendingClick.reset();
        return true;
    }
    return false;
}

// The rectangle is in screen pixels, not relative to the enclosing area, and takes no room in that
// area's layout. The clip can only shrink with nesting, so nothing shows outside an outer area.
void DebugOverlay::BeginArea(const OverlayRect& rect) {
    DebugOverlay& self = Pass();
    OverlayRect clip = Intersect(rect, self.Current().clip);
    self.areas.push_back(Area{rect, {rect.x, rect.y}, 0, 0, clip});
}

void DebugOverlay::EndArea() {
    DebugOverlay& self = Pass();
    // The base area must stay on the stack, and a scroll view has to be closed by EndScrollView,
    // which also records its height.
    if (self.areas.size() <= 1 || self.areas.back().scroll)
        throw std::logic_error("DebugOverlay.EndArea without its BeginArea");
    self.areas.pop_back();
}

bool DebugOverlay::LayoutButton(const std::string& text, const OverlayStyle& style, float width, float height) {
    DebugOverlay& self = Pass();
    // A width of -1 means not given: the style's fixed width comes next, and failing that -1 is
    // passed on so that Take fills the area. The height falls back to one text line plus the
    // padding.
    float w = width != -1 ? width : style.fixedWidth > 0 ? style.fixedWidth : -1;
    float h = height != -1            ? height
              : style.fixedHeight > 0 ? style.fixedHeight
                                      : MeasureText("Ag", style.fontSize).y + 2 * style.padding;
    return Button(self.Take(w, h), text, style);
}

void DebugOverlay::LayoutBox(const std::string& text, const OverlayStyle& style) {
    DebugOverlay& self = Pass();
    Area& area = self.Current();
    // The width Take would give has to be known beforehand, because the wrapped height depends on
    // it.
    float width = style.fixedWidth > 0 ? style.fixedWidth : std::max(0.0f, area.rect.width - area.reserved);
    // Kept at 1 or more, since a wrap width of 0 would turn wrapping off.
    float wrap = style.wordWrap ? std::max(1.0f, width - 2 * style.padding) : 0;
    float height =
        style.fixedHeight > 0 ? style.fixedHeight : MeasureText(text, style.fontSize, wrap).y + 2 * style.padding;
    Box(self.Take(width, height), text, style);
}

// Opens a clipped area shifted by the scroll position and returns that position after wheel and
// limits are applied. The overlay does not store it for the caller, who passes the returned value
// in again on the next pass.
engine::Vec2 DebugOverlay::BeginScrollView(engine::Vec2 scrollPosition, float width, float height,
                                           const OverlayStyle& style) {
    DebugOverlay& self = Pass();
    OverlayRect view = self.Take(width > 0 ? width : -1, height);
    // Views are matched with the previous pass by the order in which they begin. One with no
    // counterpart there gets content height 0 and so starts at the top.
    std::size_t index = self.viewsNow.size();
    self.viewsNow.push_back({});
    float lastContent = index < self.views.size() ? self.views[index].contentHeight : 0;

    if (self.wheelAt && view.Contains(*self.wheelAt)) {
        // Turning the wheel away from the player scrolls up.
        scrollPosition.y -= self.wheelNotches.y * kWheelStep;
        // The first view begun under the pointer uses up the wheel, so an outer view takes it
        // before one nested inside.
        self.wheelAt.reset();
    }
    // With content 500 high in a view of 200, the limit is 300, so a position of 320 becomes 300.
    // Sideways scrolling is always reset to 0.
    float most = std::max(0.0f, lastContent - view.height);
    scrollPosition = {0, std::clamp(scrollPosition.y, 0.0f, most)};

    if (style.background) DrawTexture(view, style.background, self.backgroundColor);
    OverlayRect clip = Intersect(view, self.Current().clip);
    if (clip.width > 0 && clip.height > 0) self.buildingInteractive.push_back(clip);
    float bar =
        self.skin.verticalScrollbar.fixedWidth > 0 ? self.skin.verticalScrollbar.fixedWidth : kDefaultScrollbarWidth;
    // Starting the origin above the view by the scroll amount moves all content up. Room for the
    // bar is reserved only when the content overflowed in the last pass.
    Area area{view, {view.x, view.y - scrollPosition.y}, 0, lastContent > view.height ? bar : 0.0f, clip};
    area.scroll = true;
    area.scrollY = scrollPosition.y;
    area.viewIndex = index;
    self.areas.push_back(area);
    return scrollPosition;
}

void DebugOverlay::EndScrollView() {
    DebugOverlay& self = Pass();
    if (self.areas.size() <= 1 || !self.areas.back().scroll)
        throw std::logic_error("DebugOverlay.EndScrollView without its BeginScrollView");
    // Copied before the pop, because the area is still needed for drawing the bar.
    Area area = self.areas.back();
    self.areas.pop_back();
    // The cursor has advanced over everything laid out, so it is the content height, with the gap
    // after the last element.
    float content = area.cursor;
    self.viewsNow[area.viewIndex].contentHeight = content;
    const OverlayRect& view = area.rect;
    if (content <= view.height || view.height <= 0) return;
    float bar =
        self.skin.verticalScrollbar.fixedWidth > 0 ? self.skin.verticalScrollbar.fixedWidth : kDefaultScrollbarWidth;
    float thumbWidth =
        self.skin.verticalScrollbarThumb.fixedWidth > 0 ? self.skin.verticalScrollbarThumb.fixedWidth : bar;
    OverlayRect track{view.x + view.width - bar, view.y, bar, view.height};
    // The thumb's share of the track equals the visible share of the content, but it never gets
    // shorter than 8 pixels.
    float thumbHeight = std::max(8.0f, view.height * view.height / content);
    float travel = std::max(0.0f, view.height - thumbHeight);
    float most = content - view.height;
    // For a view of 200 and content of 500, the thumb is 80 high and can travel 120; scrolled by
    // 150 of 300, it sits 60 below the top.
    OverlayRect thumb{track.x + (bar - thumbWidth) * 0.5f, view.y + (most > 0 ? area.scrollY / most : 0) * travel,
                      thumbWidth, thumbHeight};
    // The view's own area is already closed, so the bar is clipped by the enclosing area, and it
    // follows the content in the list.
    if (self.skin.verticalScrollbar.background)
        DrawTexture(track, self.skin.verticalScrollbar.background, self.backgroundColor);
    if (self.skin.verticalScrollbarThumb.background)
        DrawTexture(thumb, self.skin.verticalScrollbarThumb.background, self.backgroundColor);
}

} // namespace KestinCommon
