/*
 * Copies a target's offset world position onto the component's own transform each LateUpdate,
 * after the frame's Update calls have moved things.
 */
#include "game/common/runtime/WorldPosTracker.h"

#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void WorldPosTracker::SetWorldTarget(engine::SceneObject* worldTarget, engine::Vec3 worldPosOffset) {
    _worldTarget = engine::Handle<engine::SceneObject>(worldTarget);
    _worldPosOffset = worldPosOffset;
}

void WorldPosTracker::Clear() { _worldTarget.Reset(); }

void WorldPosTracker::LateUpdate() {
    engine::SceneObject* target = _worldTarget.Get();
    // With the target cleared or gone, the object stays where it last stood.
    if (!target) return;
    engine::Vec3 at = target->GetTransform().Position() + _worldPosOffset;
    GetTransform().SetPosition({at.x, at.y, 0});
}

} // namespace KestinCommon
