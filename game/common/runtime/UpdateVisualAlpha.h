#pragma once
#include <vector>

#include "engine/scene/Object.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/Graphic.h"
#include "game/common/runtime/ProgressiveUpdater.h"

namespace KestinCommon {

// The alpha of one visual element follows Curve(progress); its colour stays.
class UpdateVisualAlpha : public ProgressiveUpdaterListener {
public:
    engine::Handle<engine::Graphic> Visuals;
    engine::AnimationCurve Curve = LinearCurve();

    void Apply(float progress) override;
    void Fields(engine::FieldBinder& b) override;
};

// The same for every element of a list, in order.
class UpdateVisualListAlpha : public ProgressiveUpdaterListener {
public:
    std::vector<engine::Handle<engine::Graphic>> Visuals;
    engine::AnimationCurve Curve = LinearCurve();

    void Apply(float progress) override;
    void Fields(engine::FieldBinder& b) override;
};

} // namespace KestinCommon
