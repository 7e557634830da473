#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
} // namespace engine

// A click sound on the button of the same object.
class PlayBtnSound : public engine::Component {
public:
    void Awake() override;

private:
    engine::Handle<engine::Button> button;
};
