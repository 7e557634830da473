/*
 * Adds the effect components to a registry, tying each class to the name that data uses for it.
 */
#include "engine/fx/FxComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"

namespace engine {

void RegisterFxComponents(ComponentRegistry& registry) {
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<SkeletonAnimation>("SkeletonAnimation");
}

} // namespace engine
