#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tween/IColorTarget.h"
#include "engine/ui/DrawList.h"

namespace engine {

// Something the UI draws in its rectangle: a colour and whether it catches
// the pointer. The tint is a run-time multiplier (button states) kept apart
// from the colour, so a tween on the colour and a pressed button never
// overwrite each other.
class Graphic : public Component, public IColorTarget {
public:
    Color GetColor() const override { return color; }
    void SetColor(Color value) override { color = value; }

    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    Color Tint() const { return tint; }
    void SetTint(Color value) { tint = value; }
    // The colour as drawn: colour times tint.
    Color DrawColor() const;

    // Appends what this graphic shows, given its local-to-canvas transform.
    virtual void AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const = 0;
    // Whether a canvas point falls on it; its rectangle by default.
    virtual bool HitTest(Vec2 canvasPoint, const Affine2D& world) const;

    void Awake() override;
    void Fields(FieldBinder& b) override;

protected:
    // An item for this graphic's rectangle, with transform and colour set.
    DrawItem BaseItem(const Affine2D& world) const;

    Color color = Color::White();
    bool raycastTarget = true;
    Color tint = Color::White();
};

Color Multiply(Color a, Color b);

} // namespace engine
