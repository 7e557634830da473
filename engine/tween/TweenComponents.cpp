/*
 * Ties the template name "TweenAnimation" to its class, so the registry can create it.
 */
#include "engine/tween/TweenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/tween/TweenAnimation.h"

namespace engine {

void RegisterTweenComponents(ComponentRegistry& registry) { registry.Register<TweenAnimation>("TweenAnimation"); }

} // namespace engine
