#pragma once
#include "engine/async/Task.h"
#include "game/core/GameManager.h"

namespace engine {
class ComponentRegistry;
}

// The top of the game: the one place that knows every layer. It registers
// every component type, so scene and window templates can name them, and
// its root component starts the managers of every layer in their order.

// Safe to call more than once.
void RegisterGameComponents(engine::ComponentRegistry& registry);

// The first scene's GameManager (templates name it so): the core's root
// component, and the start-up that reaches above the core.
class GameRoot final : public GameManager {
public:
    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void Start() override;

private:
    engine::Task<void> FirstFrame();
};
