#pragma once
#include "engine/core/EngineHost.h"

namespace engine {

class Scene;

// The running engine as the layers above the scene see it: an EngineHost
// with its scene.
class SceneHost : public EngineHost {
public:
    virtual Scene& GetScene() = 0;

    // The current engine, when it has a scene; null otherwise.
    static SceneHost* Current() { return dynamic_cast<SceneHost*>(EngineHost::Current()); }
};

} // namespace engine
