#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace KestinCommon {

// Keeps its object over a world object (a label over a moving sprite). This
// engine has no cameras: the canvas is the screen and the world alike, so
// projecting to the screen and back is the identity and the tracker simply
// stands at the target's world position plus the offset, with z = 0.
class WorldPosTracker : public engine::Component {
public:
    void SetWorldTarget(engine::SceneObject* worldTarget, engine::Vec3 worldPosOffset);
    void Clear();
    engine::SceneObject* Target() const { return _worldTarget.Get(); }

    void LateUpdate() override;

private:
    engine::Handle<engine::SceneObject> _worldTarget;
    engine::Vec3 _worldPosOffset;
};

} // namespace KestinCommon
