/*
 * Draws the items a DebugOverlay holds as canvas draw items and passes pointer input back to it.
 * The overlay works in screen pixels and the canvas in its own units, so drawing converts pixels
 * to canvas units, while hit tests, clicks and scrolls convert the other way with ToPixels. When
 * there is no overlay, nothing is drawn, hit or queued.
 */
#include "game/common/utils/OverlayGraphic.h"

#include <cmath>

#include "engine/ui/CanvasViewport.h"
#include "engine/ui/UISystem.h"
#include "game/common/utils/DebugOverlay.h"

namespace KestinCommon {

namespace {

// Without a UI system both sizes are the same fixed 720 by 1280, so callers still get a viewport
// to convert with.
engine::CanvasViewport Viewport() {
    engine::UISystem* ui = engine::UISystem::Current();
    if (!ui) return {{720, 1280}, {720, 1280}};
    return ui->Viewport(ui->ScreenSize());
}

} // namespace

engine::Vec2 OverlayGraphic::ToPixels(engine::Vec2 canvasPoint) { return Viewport().CanvasToScreen(canvasPoint); }

void OverlayGraphic::AddDrawItems(const engine::Affine2D&, std::vector<engine::DrawItem>& out) const {
    const DebugOverlay* source = overlay.Get();
    if (!source) return;
    engine::CanvasViewport viewport = Viewport();
    float scale = viewport.Scale();
    // Sizes are divided by the scale below, so zero, negative and NaN scales stop here.
    if (!(scale > 0)) return;
    const engine::Color drawn = DrawColor();
    for (const DebugOverlay::Item& item : source->Items()) {
        if (item.kind == DebugOverlay::Item::Kind::Line) {
            // A thin quad along the line, turned about its start.
            engine::Vec2 from = viewport.ScreenToCanvas(item.from), to = viewport.ScreenToCanvas(item.to);
            engine::Vec2 along = to - from;
            float length = std::sqrt(along.x * along.x + along.y * along.y);
            float width = item.lineWidth / scale;
            engine::DrawItem d;
            // The factor turns the radians of atan2 into degrees. A line running 3 across and 4 up
            // is 5 long and turned by about 53.13 degrees.
            d.transform = engine::Affine2D::Compose(from, std::atan2(along.y, along.x) * 57.29578f, {1, 1});
            // Starting half a width below zero centres the quad on the line.
            d.rect = {{0, -width * 0.5f}, {length, width}};
            d.color = engine::Multiply(item.color, drawn);
            out.push_back(std::move(d));
            continue;
        }
        engine::Vec2 topLeft = viewport.ScreenToCanvas({item.rect.x, item.rect.y});
        engine::DrawItem d;
        // The draw rectangle starts at its lower edge, so the height is taken off the converted
        // top: 40 pixels at scale 2 put it 20 units below.
        d.rect = {{topLeft.x, topLeft.y - item.rect.height / scale},
                  {item.rect.width / scale, item.rect.height / scale}};
        d.color = engine::Multiply(item.color, drawn);
        if (item.kind == DebugOverlay::Item::Kind::Text) {
            d.kind = engine::DrawItem::Kind::Text;
            d.runs = {engine::TextRun{item.text, d.color}};
            d.fontSize = item.fontSize / scale;
            d.align = item.alignment;
            d.wrap = false;
        } else {
            d.picture = item.picture;
        }
        out.push_back(std::move(d));
    }
}

// Only the overlay's interactive rectangles count as hits; a point over other drawn items gives
// false.
bool OverlayGraphic::HitTest(engine::Vec2 canvasPoint, const engine::Affine2D&) const {
    const DebugOverlay* source = overlay.Get();
    if (!source) return false;
    engine::Vec2 pixel = ToPixels(canvasPoint);
    for (const OverlayRect& rect : source->Interactive()) {
        if (rect.Contains(pixel)) return true;
    }
    return false;
}

void OverlayGraphic::OnPointerClick(const engine::PointerEvent& e) {
    if (DebugOverlay* target = overlay.Get()) target->QueueClick(ToPixels(e.position));
}

void OverlayGraphic::OnScroll(const engine::PointerEvent& e) {
    if (DebugOverlay* target = overlay.Get()) target->QueueWheel(ToPixels(e.position), e.scrollDelta);
}

} // namespace KestinCommon
