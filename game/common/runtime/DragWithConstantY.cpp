/*
 * Moves the object along x with the pointer between press and release, and reports both ends to an
 * optional handler.
 */
#include "game/common/runtime/DragWithConstantY.h"

#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void DragWithConstantY::OnPointerDown(const engine::PointerEvent& e) {
    isDown = true;
    engine::Vec3 at = GetTransform().Position();
    worldY = at.y;
    // Pressed at x 110 on an object at 100, the offset is 10; a drag to 150 then puts it at 140,
    // without a jump.
    offsetX = e.position.x - at.x;
    offsetY = e.position.y - at.y;
    if (handler) handler->OnActionMouseDown(GetGameObject());
}

void DragWithConstantY::OnDrag(const engine::PointerEvent& e) {
    if (!isDown) return;
    engine::Vec3 at = GetTransform().Position();
    GetTransform().SetPosition({e.position.x - offsetX, worldY, at.z});
}

void DragWithConstantY::OnPointerUp(const engine::PointerEvent&) {
    if (isDown && handler) handler->OnActionMouseUp(GetGameObject());
    isDown = false;
}

} // namespace KestinCommon
