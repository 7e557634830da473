/*
 * Pairs the object to animate with the life the tween follows; for a component that is the
 * component's own token.
 */
#include "engine/tween/TweenTarget.h"

#include "engine/scene/SceneObject.h"

namespace engine {

TweenTarget::TweenTarget(SceneObject* target) : object(target), life(target ? target->Token() : nullptr) {}

TweenTarget::TweenTarget(const Handle<SceneObject>& target) : object(target), life(target.RawToken()) {}

TweenTarget::TweenTarget(const Component* component)
    : object(component ? component->GetGameObject() : nullptr),
      life(component ? component->Token() : nullptr) {}

LifeTokenPtr TweenTarget::Life() const {
    if (life) return life;
    // A dead token, because Tweener takes a null one to mean alive.
    static const LifeTokenPtr nothing = std::make_shared<LifeToken>(LifeToken{false, true});
    return nothing;
}

} // namespace engine
