#pragma once
#include "engine/core/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "game/common/runtime/ProgressiveUpdater.h"

namespace engine {
class Transform;
}

namespace KestinCommon {

// Local position and scale between a begin and an end pose:
// begin + (end - begin) x curve(progress). Not clamped, so a curve that
// overshoots 1 overshoots the end pose.
class UpdateNode : public ProgressiveUpdaterListener {
public:
    engine::Vec3 PositionEnd{};
    engine::Vec3 ScaleEnd{1, 1, 1};
    engine::Vec3 PositionBegin{};
    engine::Vec3 ScaleBegin{1, 1, 1};
    engine::AnimationCurve PositionCurve = LinearCurve();
    engine::AnimationCurve ScaleCurve = LinearCurve();

    // Authoring commands, at run time too: the node's pose into a pair, or
    // (position only) back from one.
    void SaveAsBegin();
    void SaveAsEndPosition();
    void LoadBeginPosition();
    void LoadEndPosition();

    void Apply(float progress) override;
    void Fields(engine::FieldBinder& b) override;
};

// The same with the layout rectangle's anchored position.
class UpdateRectNode : public ProgressiveUpdaterListener {
public:
    engine::Vec2 PositionEnd{};
    engine::Vec2 PositionBegin{};
    engine::Vec3 ScaleEnd{1, 1, 1};
    engine::Vec3 ScaleBegin{1, 1, 1};
    engine::AnimationCurve PositionCurve = LinearCurve();
    engine::AnimationCurve ScaleCurve = LinearCurve();

    void SaveAsBegin();
    void SaveAsEndPosition();
    void LoadBeginPosition();
    void LoadEndPosition();

    void Awake() override;
    void Apply(float progress) override;
    void Fields(engine::FieldBinder& b) override;

private:
    engine::Transform* _rectNode = nullptr;
};

} // namespace KestinCommon
