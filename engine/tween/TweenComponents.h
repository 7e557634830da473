#pragma once

namespace engine {

class ComponentRegistry;

// Makes the tween components creatable from templates ("TweenAnimation").
void RegisterTweenComponents(ComponentRegistry& registry);

} // namespace engine
