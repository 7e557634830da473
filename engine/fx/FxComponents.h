#pragma once

namespace engine {

class ComponentRegistry;

// Registers ParticleSystem and SkeletonAnimation under their class names, for templates.
void RegisterFxComponents(ComponentRegistry& registry);

} // namespace engine
