#pragma once

namespace engine {
class SceneObject;
}

namespace KestinCommon {
class SceneObjectPool;
}

// Where the tree's short-lived effects come from and go back to: the
// floating "+" texts, the tap bursts and the flying coins. A long play makes
// no new objects once each kind has been seen as many times at once as it
// ever shows. One pool per running scene, "[EffectsPool]", made on first use
// and kept across scene loads. (The raindrops are particles of one system,
// not objects, so they have nothing to pool.)
class EffectsPool {
public:
    // Throws std::logic_error without a running engine.
    static KestinCommon::SceneObjectPool& Instance();
    // The running scene's pool; null when none was made yet.
    static KestinCommon::SceneObjectPool* Live();
    // Back to the pool; destroyed when there is none (the scene is going).
    static void Release(engine::SceneObject* instance);
};
