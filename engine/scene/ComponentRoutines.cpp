/*
 * Starts and stops a component's routines through the scene's scheduler, with the component's life
 * token as the owner key for both.
 */
#include <typeinfo>

#include "engine/async/RoutineScheduler.h"
#include "engine/core/TypeName.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

RoutineHandle Component::StartRoutine(Task<void> routine, std::string name) {
    Scene* scene = GetScene();
    if (!scene || !scene->Routines())
        throw std::logic_error("StartRoutine needs a component that is in a running scene");
    // An attached component already has its class name; otherwise typeid on `*this` gives the
    // dynamic type.
    if (name.empty()) name = ClassName().empty() ? SimpleTypeName(typeid(*this)) : ClassName();
    return scene->Routines()->Start(std::move(routine), Token(), std::move(name));
}

void Component::StopAllRoutines() {
    if (Scene* scene = GetScene(); scene && scene->Routines()) scene->Routines()->StopOwnedBy(Token());
}

} // namespace engine
