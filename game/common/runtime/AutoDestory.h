#pragma once
#include "engine/scene/Component.h"

namespace engine {
template <class T>
class Task;
}

// Destroys its object `sec` seconds (scaled game time) after its first frame.
// A component of the game's own namespace, set on templates.
class AutoDestory : public engine::Component {
public:
    float sec = 0;

    void Fields(engine::FieldBinder& b) override;
    void Start() override;

private:
    engine::Task<void> DestroyLater();
};
