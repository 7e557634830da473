#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class SceneObject;
class TweenAnimation;
} // namespace engine

class ScenceTree;

// The tree scene behind the main screen: the tree, the rainbow, the sky.
class ScenceUI : public engine::Component {
public:
    // Set when created, cleared only when that component is destroyed.
    static ScenceUI* Instance;
    engine::Handle<engine::TweenAnimation> rainBow_Anim;
    engine::Handle<ScenceTree> scenceTree;
    engine::Handle<engine::SceneObject> scence;

    ~ScenceUI() override;

    void Open();
    void ShakeTree();
    void UpLevelTree();
    void RainBow(bool val);

    void Awake() override;
    void Fields(engine::FieldBinder& b) override;
};
