#pragma once

namespace engine {
class ComponentRegistry;
} // namespace engine

// Registers the component types of the main screen, money display, loading, menu and debug windows for templates.
void RegisterMainScreenComponents(engine::ComponentRegistry& registry);
