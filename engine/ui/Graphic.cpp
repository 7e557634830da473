/*
 * Supplies what drawn elements share: the tinted colour, the rectangle hit test and a base draw
 * item.
 */
#include "engine/ui/Graphic.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color Graphic::DrawColor() const { return Multiply(color, tint); }

bool Graphic::HitTest(Vec2 canvasPoint, const Affine2D& world) const {
    // Brings the point into local space, where the rectangle is upright, so rotated and scaled
    // graphics are tested by their real shape.
    Vec2 local = world.Inverse().Apply(canvasPoint);
    return GetTransform().Rect().Contains(local);
}

void Graphic::Awake() {
    // Whatever a graphic sits on becomes a UI rectangle.
    GetTransform().EnableRect();
}

void Graphic::Fields(FieldBinder& b) {
    // The tint is not bound; it is run-time state only.
    b("color", color);
    b("raycastTarget", raycastTarget);
}

DrawItem Graphic::BaseItem(const Affine2D& world) const {
    DrawItem item;
    item.transform = world;
    item.rect = GetTransform().Rect();
    item.color = DrawColor();
    return item;
}

} // namespace engine
