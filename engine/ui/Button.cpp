/*
 * Turns pointer callbacks into press state, a tint on the target graphic and the onClick event.
 * Changes made while the button is enabled end in ApplyTint, which chooses the tint from the three
 * flags.
 */
#include "engine/ui/Button.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void Button::SetInteractable(bool value) {
    interactable = value;
    // Drops a press in progress, so turning the button back on mid-hold does not bring the pressed
    // tint back.
    if (!interactable) pressed = false;
    ApplyTint();
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = Handle<Graphic>(GetComponent<Graphic>());
}

void Button::OnEnable() { ApplyTint(); }

// Sets white directly: ApplyTint would leave a non-interactable button's graphic in disabledColor.
void Button::OnDisable() {
    pressed = false;
    if (Graphic* g = targetGraphic.Get()) g->SetTint(Color::White());
}

void Button::OnPointerDown(const PointerEvent&) {
    if (!interactable) return;
    pressed = true;
    inside = true;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEvent&) {
    pressed = false;
    ApplyTint();
}

void Button::OnPressInside(bool value) {
    inside = value;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEvent&) {
    if (!interactable || !IsActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (!interactable) g->SetTint(disabledColor);
    else if (pressed && inside) g->SetTint(pressedColor);
    else g->SetTint(Color::White());
}

void Button::Fields(FieldBinder& b) {
    b("interactable", interactable);
    b("targetGraphic", targetGraphic);
    b("pressedColor", pressedColor);
    b("disabledColor", disabledColor);
}

} // namespace engine
