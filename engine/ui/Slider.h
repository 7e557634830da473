#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Image;

// A value from 0 to 1 along the object's width, set with the pointer: a
// press on it jumps to that point and a drag follows the pointer. The fill
// image (a filled one) shows the value as its fill amount, or the fill
// rectangle spans from the left edge to the value (its anchors' x); the
// handle sits at the value. The object needs a raycast graphic (its track).
class Slider : public Component, public IPointerPressHandler, public IDragHandler {
public:
    Handle<Image> fillImage;
    Handle<SceneObject> fillRect;
    Handle<SceneObject> handleRect;

    // Every change the player makes, while the pointer moves.
    Event<float> onValueChanged;
    // The pointer let go: the value the player settled on.
    Event<float> onRelease;

    float Value() const { return value; }
    // Clamped to 0..1; raises onValueChanged only with `notify`.
    void SetValue(float v, bool notify = false);
    bool Interactable() const { return interactable; }
    void SetInteractable(bool on) { interactable = on; }
    bool IsHeld() const { return held; }

    void Awake() override;
    void OnDisable() override;
    void Fields(FieldBinder& b) override;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

    // The value under a canvas point (outside the ends: 0 or 1).
    float ValueAt(Vec2 canvasPoint) const;

private:
    void Place();

    float value = 0;
    bool interactable = true;
    bool held = false;
};

} // namespace engine
