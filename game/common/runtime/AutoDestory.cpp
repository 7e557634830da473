#include "game/common/runtime/AutoDestory.h"

#include "engine/assets/FieldBinder.h"
#include "engine/async/Awaiters.h"
#include "engine/async/Task.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

void AutoDestory::Fields(engine::FieldBinder& b) { b("sec", sec); }

void AutoDestory::Start() { StartRoutine(DestroyLater()); }

engine::Task<void> AutoDestory::DestroyLater() {
    co_await engine::WaitForSeconds(sec);
    // Bound to this component: if it went first, the routine went with it.
    engine::SceneObject* object = GetGameObject();
    if (object && !object->IsDestroying() && object->GetScene()) object->GetScene()->Destroy(object);
}
