#pragma once

namespace engine {
class ComponentRegistry;
}

// Every component type of the game, so scene and window templates can name
// them. Safe to call more than once.
void RegisterGameComponents(engine::ComponentRegistry& registry);
