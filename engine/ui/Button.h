#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// Raises onClick when pressed and released on it. A non-interactable button
// still takes the click (nothing below or above it gets it) but does
// nothing. Its target graphic is tinted by `pressedColor` while the pointer
// is held on it and by `disabledColor` while it is not interactable.
class Button : public Component, public IPointerPressHandler, public IPointerClickHandler {
public:
    Event<> onClick;

    Handle<Graphic> targetGraphic; // the graphic on this object when unset
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    bool IsPressed() const { return pressed && inside; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPressInside(bool value) override;
    void OnPointerClick(const PointerEvent& e) override;

    void Fields(FieldBinder& b) override;

private:
    void ApplyTint();

    bool interactable = true;
    bool pressed = false;
    bool inside = false;
};

} // namespace engine
