/*
 * Switches the component's own object on or off. Open and Close also toggle the linked updater,
 * once per real change, while ToggleActive leaves the updater alone.
 */
#include "game/common/runtime/UpdateSceneObject.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void UpdateSceneObject::ToggleActive() {
    if (engine::SceneObject* object = GetGameObject()) object->SetActive(!object->ActiveSelf());
}

bool UpdateSceneObject::Open() {
    engine::SceneObject* object = GetGameObject();
    if (!object || object->ActiveSelf()) return false;
    // Activated before the toggle, so an updater on this same object is already switched on when
    // it is toggled.
    object->SetActive(true);
    if (ProgressiveUpdater* u = updater.Get()) u->Toggle();
    return true;
}

bool UpdateSceneObject::Close() {
    engine::SceneObject* object = GetGameObject();
    if (!object || !object->ActiveSelf()) return false;
    object->SetActive(false);
    // Without an updater the object still closes and the result is still true.
    if (ProgressiveUpdater* u = updater.Get()) u->Toggle();
    return true;
}

void UpdateSceneObject::Fields(engine::FieldBinder& b) { b("updater", updater); }

} // namespace KestinCommon
