#pragma once
#include <concepts>
#include <cstddef>

#include "engine/core/LifeToken.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {

class SceneObject;

// What a transform shortcut animates: an object, or the object of a
// component (the tween then dies with the component). Held weakly; a target
// that is missing or already gone gives a tween that dies at its first tick.
class TweenTarget {
public:
    TweenTarget(std::nullptr_t) {}
    TweenTarget(SceneObject* object);
    TweenTarget(const Handle<SceneObject>& object);
    TweenTarget(const Component* component);
    template <class C>
    requires std::derived_from<C, Component> TweenTarget(const Handle<C>& component)
        : TweenTarget(static_cast<const Component*>(component.Get())) {}

    SceneObject* Get() const { return object.Get(); }
    const Handle<SceneObject>& ObjectHandle() const { return object; }
    // The life the tween follows; never null.
    LifeTokenPtr Life() const;

private:
    Handle<SceneObject> object;
    LifeTokenPtr life;
};

} // namespace engine
