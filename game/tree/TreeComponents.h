#pragma once

namespace engine {
class ComponentRegistry;
} // namespace engine

// Registers the component types of the tree scene, tap and effects for templates.
void RegisterTreeComponents(engine::ComponentRegistry& registry);
