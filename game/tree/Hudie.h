#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
template <class T>
class Task;
} // namespace engine

// The butterfly: shows up now and then at a random height for a while.
class Hudie : public engine::Component {
public:
    // Lowest and highest local height.
    engine::Vec2 rangePosY{0, 0};
    // Shortest and longest pause, in seconds.
    engine::Vec2 rangeTime{1, 1};

    void Start() override;
    void Fields(engine::FieldBinder& b) override;

private:
    engine::Task<void> Fly();

    float time = 0;
};
