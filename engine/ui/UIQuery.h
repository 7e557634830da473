#pragma once
#include "engine/scene/SceneObject.h"

namespace engine {

// The first component of type T on `object` that is active, enabled and not
// on its way out; the UI ignores the others.
template <class T>
T* FindLive(const SceneObject* object) {
    if (!object) return nullptr;
    for (const auto& c : object->Components()) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsActiveAndEnabled() && !c->IsDestroying()) return t;
    }
    return nullptr;
}

// The same for any component implementing interface I (returned as the
// component, so callers can hold a handle to it).
template <class I>
Component* FindLiveHandler(const SceneObject* object) {
    if (!object) return nullptr;
    for (const auto& c : object->Components()) {
        if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroying()) return c.get();
    }
    return nullptr;
}

} // namespace engine
