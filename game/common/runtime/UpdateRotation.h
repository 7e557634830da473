#pragma once
#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "game/common/runtime/ProgressiveUpdater.h"

namespace KestinCommon {

// World Euler angles (degrees) between a begin and an end, each component
// on its own. Objects here turn about z only: the z angle is applied, x and
// y are kept as authored and change nothing.
class UpdateRotation : public ProgressiveUpdaterListener {
public:
    engine::Vec3 rotationEnd{};
    engine::Vec3 rotationBegin{};
    engine::AnimationCurve rotationCurve = LinearCurve();

    // The node's world angles, (0, 0, z).
    void SaveAsBeginRotation();
    void SaveAsEndRotation();

    void Apply(float progress) override;
    void Fields(engine::FieldBinder& b) override;
};

} // namespace KestinCommon
