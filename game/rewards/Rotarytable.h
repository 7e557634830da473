#pragma once
#include <functional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/AnimationCurve.h"

namespace engine {
class FieldBinder;
class SceneObject;
} // namespace engine

// The lucky wheel: turns its picture clockwise at a random speed shaped by a
// designer curve and reports the award of the sector under the pointer.
class Rotarytable : public engine::Component {
public:
    // The lowest speed and how many follow it, in degrees a second at curve value 1.
    static constexpr int minSpeed = 1000;
    static constexpr int speedCount = 200;

    engine::Handle<engine::SceneObject> table;
    int count = 8;
    float offset = 0;
    engine::AnimationCurve animationCurve;
    std::vector<int> awards;
    bool isPlaying = false;
    float animTime = 5;
    float time = 0;
    std::function<void(int)> action;
    float angle = 45;
    float randomVal = 0;

    void Init(int count, std::vector<int> awards);
    // False when a spin is under way.
    bool Begin(std::function<void(int)> callback);

    // The sector under the pointer with the wheel at `z` degrees.
    static int StopSector(double z, double offset, double angle, int count);
    // How far a spin at `speed` turns the wheel, clockwise, in degrees.
    double TurnFor(int speed) const;
    // The share of the possible speeds that stop on each sector, for a spin
    // starting where the wheel stands now.
    std::vector<double> SectorShares() const;

    void Fields(engine::FieldBinder& b) override;
    void Update() override;

private:
    float Rotation() const;
    void SetRotation(double degrees);

    // The turn so far, kept in double so a long spin lands where its speed says.
    double startRotation = 0;
    double turned = 0;
};
