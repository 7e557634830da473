#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class SceneObject;
class SkeletonAnimation;
} // namespace engine

// The tree's four looks by level, with their idle, tap and level-up animations.
class ScenceTree : public engine::Component {
public:
    engine::Handle<engine::SceneObject> shu1, shu2, shu3, shu4;

    void ShowTree();
    // Shows the look for the current level, hides the others, returns it.
    engine::SceneObject* SwitchTree();
    void UpLevel();
    void Click();
    void PlayParticleSystem(engine::SceneObject* node);
    engine::SceneObject* CurrentTree() const;

    void Fields(engine::FieldBinder& b) override;

private:
    // End of a tap animation: back to idle, and this handler goes.
    static void CompleteAnim(const engine::Handle<engine::SkeletonAnimation>& player);

    engine::Handle<engine::SceneObject> currShu;
};
