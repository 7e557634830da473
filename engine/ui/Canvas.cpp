/*
 * Registers the canvas with the current UISystem while it is enabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Canvas::OnEnable() {
    if (UISystem* ui = UISystem::Current()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UISystem* ui = UISystem::Current()) ui->RemoveCanvas(this);
}

// The walk starts at the parent, so a second canvas on the same object does not count; disabled or
// dying canvases are skipped.
bool Canvas::IsRootCanvas() const {
    for (SceneObject* o = GetGameObject() ? GetGameObject()->Parent() : nullptr; o; o = o->Parent()) {
        for (Canvas* c : o->GetComponents<Canvas>()) {
            if (c->IsActiveAndEnabled() && !c->IsDestroying()) return false;
        }
    }
    return true;
}

} // namespace engine
