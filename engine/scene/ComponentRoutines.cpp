#include "engine/async/RoutineScheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

RoutineHandle Component::StartRoutine(Task<void> routine) {
    Scene* scene = GetScene();
    if (!scene || !scene->Routines()) throw std::logic_error("StartRoutine needs a component that is in a running scene");
    return scene->Routines()->Start(std::move(routine), Token());
}

void Component::StopAllRoutines() {
    if (Scene* scene = GetScene(); scene && scene->Routines()) scene->Routines()->StopOwnedBy(Token());
}

} // namespace engine
