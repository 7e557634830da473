#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class SceneObject;

// Moves its content node inside a viewport by dragging and by the wheel.
// The content is kept covering the viewport: it cannot be pulled past its
// edges, and content smaller than the viewport rests where its pivot puts it
// (top for a top pivot). Clamping runs after every drag and wheel step and
// after each layout pass, so content that grows or shrinks stays in range.
class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
public:
    Handle<SceneObject> content;
    Handle<SceneObject> viewport; // this object when unset
    bool horizontal = false;
    bool vertical = true;
    // Canvas units per wheel notch.
    float scrollSensitivity = 40;

    // Raised with the normalised position whenever the content moves.
    Event<Vec2> onValueChanged;

    // 0 at the left or bottom end, 1 at the right or top end; 0 where the
    // content does not exceed the viewport.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 value);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);

    // Moves the content by a canvas-space offset (on the enabled axes), then clamps.
    void ScrollBy(Vec2 canvasDelta);
    void Clamp();

    void OnBeginDrag(const PointerEvent&) override {}
    void OnDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e) override;
    void Fields(FieldBinder& b) override;

private:
    SceneObject* Viewport() const;
    // Content and viewport boxes in the viewport's local space; false without content.
    bool Bounds(RectArea& contentBox, RectArea& viewBox) const;
    void MoveContent(Vec2 viewportDelta);
    Vec2 lastNormalized{-1, -1};
};

} // namespace engine
