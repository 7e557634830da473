#pragma once

namespace engine {
class ComponentRegistry;
} // namespace engine

// Registers the component types of the prize and offer windows for templates.
void RegisterRewardComponents(engine::ComponentRegistry& registry);
