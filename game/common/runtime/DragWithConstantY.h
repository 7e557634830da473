#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class SceneObject;
}

namespace KestinCommon {

class IDragActionHandler {
public:
    virtual ~IDragActionHandler() = default;
    virtual void OnActionMouseDown(engine::SceneObject* object) = 0;
    virtual void OnActionMouseUp(engine::SceneObject* object) = 0;
};

// Drags its object sideways at the height it had when pressed. There is no
// tilted camera here (the canvas faces the player), so the horizontal plane
// seen from above becomes the object's row: x follows the pointer, keeping
// the grip's offset, and y stays.
class DragWithConstantY : public engine::Component, public engine::IPointerPressHandler, public engine::IDragHandler {
public:
    // Not owned; may be null.
    IDragActionHandler* handler = nullptr;

    void OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerUp(const engine::PointerEvent& e) override;
    void OnDrag(const engine::PointerEvent& e) override;

    bool IsDown() const { return isDown; }

private:
    float worldY = 0;
    float offsetX = 0;
    float offsetY = 0;
    bool isDown = false;
};

} // namespace KestinCommon
