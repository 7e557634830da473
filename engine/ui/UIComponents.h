#pragma once

namespace engine {

class ComponentRegistry;

// Registers every UI component under its class name, for templates.
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace engine
