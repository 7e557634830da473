/*
 * Keeps a value from 0 to 1 in step with the pointer and with the fill and handle. Pointer events
 * are turned into a value by ValueAt and passed to SetValue, which clamps, stores, places the
 * visuals and then notifies. The held flag links a press to its drags and release.
 */
#include "engine/ui/Slider.h"

#include "engine/assets/FieldBinder.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; } // NaN becomes 0

} // namespace

void Slider::Fields(FieldBinder& b) {
    b("value", value);
    b("interactable", interactable);
    b("fillImage", fillImage);
    b("fillRect", fillRect);
    b("handleRect", handleRect);
}

void Slider::Awake() {
    // The bound value may lie out of range. Place is called directly because SetValue returns
    // early when the value is unchanged.
    value = Clamp01(value);
    Place();
}

void Slider::OnDisable() { held = false; }

void Slider::SetValue(float v, bool notify) {
    v = Clamp01(v);
    // Compared after clamping, so dragging on past an end raises no further events.
    if (v == value) return;
    value = v;
    Place();
    if (notify) onValueChanged.Invoke(value);
}

float Slider::ValueAt(Vec2 canvasPoint) const {
    const Transform& t = GetGameObject()->GetTransform();
    RectArea rect = t.Rect();
    // Without a width there is nothing to divide by, so the value stays as it is.
    if (rect.size.x <= 0) return value;
    Vec2 local = t.InverseTransformPoint(canvasPoint);
    // With the left edge at -100 and a width of 200, a local x of 50 gives 150 / 200 = 0.75.
    return Clamp01((local.x - rect.min.x) / rect.size.x);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    if (!interactable) return;
    held = true;
    SetValue(ValueAt(e.position), true);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (!interactable || !held) return;
    SetValue(ValueAt(e.position), true);
}

void Slider::OnPointerUp(const PointerEvent& e) {
    // Tests held rather than interactable, so a press still settles if the slider is made
    // non-interactable midway. After OnDisable there is no release event.
    if (!held) return;
    SetValue(ValueAt(e.position), true);
    // Cleared first, so onRelease listeners see IsHeld as false.
    held = false;
    onRelease.Invoke(value);
}

void Slider::Place() {
    if (Image* fill = fillImage.Get()) fill->SetFillAmount(value);
    if (SceneObject* fill = fillRect.Get()) {
        Transform& t = fill->GetTransform();
        t.SetAnchors({0, t.AnchorMin().y}, {value, t.AnchorMax().y});
    }
    if (SceneObject* handle = handleRect.Get()) {
        Transform& t = handle->GetTransform();
        t.SetAnchors({value, t.AnchorMin().y}, {value, t.AnchorMax().y});
    }
}

} // namespace engine
