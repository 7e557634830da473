/*
 * Sizes a text from its content and uses that one box for both drawing and pointer hits, so the
 * two agree. The box is measured anew on each call, so a changed text, font size or anchor needs
 * no refresh.
 */
#include "game/common/runtime/MeshText.h"

#include "engine/assets/FieldBinder.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

namespace KestinCommon {

engine::RectArea MeshText::TextBox() const {
    engine::Vec2 size = engine::GetTextMeasurer().Measure(text, fontSize, 0);
    // Anchors count in rows of three: value 5 is column 2, row 1, so a 100 by 20 text starts at
    // (-100, -10).
    int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    // y runs up: an upper anchor hangs the text below the position.
    float x = column == 0 ? 0 : column == 1 ? -size.x * 0.5f : -size.x;
    float y = row == 0 ? -size.y : row == 1 ? -size.y * 0.5f : 0;
    return {{x, y}, size};
}

void MeshText::AddDrawItems(const engine::Affine2D& world, std::vector<engine::DrawItem>& out) const {
    if (text.empty()) return;
    engine::DrawItem item;
    item.transform = world;
    item.color = DrawColor();
    if (item.color.a <= 0) return;
    item.kind = engine::DrawItem::Kind::Text;
    item.rect = TextBox();
    item.runs = {engine::TextRun{text, item.color}};
    item.fontSize = fontSize;
    item.align = anchor;
    item.wrap = false;
    out.push_back(std::move(item));
}

bool MeshText::HitTest(engine::Vec2 canvasPoint, const engine::Affine2D& world) const {
    // The inverse takes the point into the object's own space, where the box lies.
    return !text.empty() && TextBox().Contains(world.Inverse().Apply(canvasPoint));
}

void MeshText::Fields(engine::FieldBinder& b) {
    Graphic::Fields(b);
    b("text", text);
    b("fontSize", fontSize);
    b("anchor", anchor);
}

} // namespace KestinCommon
