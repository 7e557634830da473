#pragma once

namespace engine {
class SceneObject;
}

namespace KestinCommon {

class SceneObjectPool;

// How a pool hides what it parks and shows what it hands out again.
class ICacheProcessor {
public:
    virtual ~ICacheProcessor() = default;
    virtual void OnPop(engine::SceneObject* instance) = 0;
    virtual void OnCached(engine::SceneObject* instance, SceneObjectPool* pool) = 0;
};

// Parked instances are switched off: nothing of them runs.
class ActivationProcessor : public ICacheProcessor {
public:
    void OnPop(engine::SceneObject* instance) override;
    void OnCached(engine::SceneObject* instance, SceneObjectPool* pool) override;
};

// Parked instances shrink to nothing but stay active (their components keep
// running), which spares the cost of switching them off and on.
class SetScaleProcessor : public ICacheProcessor {
public:
    void OnPop(engine::SceneObject* instance) override;
    void OnCached(engine::SceneObject* instance, SceneObjectPool* pool) override;
};

} // namespace KestinCommon
