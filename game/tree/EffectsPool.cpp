/*
 * Keeps one handle to the effects pool and checks on each use that it still belongs to the running
 * scene, so a pool left from an earlier engine is replaced by Instance and ignored by Release.
 */
#include "game/tree/EffectsPool.h"

#include "engine/runtime/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/SceneObjectPool.h"

using KestinCommon::SceneObjectPool;

namespace {

engine::Handle<SceneObjectPool> pool;

} // namespace

SceneObjectPool* EffectsPool::Live() {
    SceneObjectPool* p = pool.Get();
    engine::Engine* engine = engine::Engine::Current();
    // The scene comparison rejects a pool that is still alive but belongs to another engine's
    // scene.
    if (!p || p->IsDestroying() || !engine || p->GetScene() != &engine->GetScene()) return nullptr;
    return p;
}

SceneObjectPool& EffectsPool::Instance() {
    if (SceneObjectPool* p = Live()) return *p;
    SceneObjectPool* made = SceneObjectPool::CreateActivationPool("EffectsPool");
    pool = engine::Handle<SceneObjectPool>(made);
    return *made;
}

void EffectsPool::Release(engine::SceneObject* instance) {
    // An object already being destroyed must not be parked, or the pool could hand it out again.
    if (!instance || instance->IsDestroying()) return;
    if (SceneObjectPool* p = Live()) p->Release(instance);
    else if (engine::Scene* scene = instance->GetScene()) scene->Destroy(instance);
}
