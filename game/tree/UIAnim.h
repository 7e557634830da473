#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class TweenAnimation;
} // namespace engine

// Plays an authored tween when its object is shown and reverses it when hidden.
class UIAnim : public engine::Component {
public:
    engine::Handle<engine::TweenAnimation> tweenAnimation;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
