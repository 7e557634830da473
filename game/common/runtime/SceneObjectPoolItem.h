#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class SceneObject;
struct TemplateAsset;
} // namespace engine

namespace KestinCommon {

class SceneObjectPool;

using PoolTemplate = std::shared_ptr<const engine::TemplateAsset>;
// The parked instances of one pool, in the order they were parked.
using PoolSet = std::vector<engine::Handle<engine::SceneObject>>;

// Put by a pool on every instance it makes or adopts: which pool and
// template it belongs to and whether it is parked.
class SceneObjectPoolItem : public engine::Component {
public:
    engine::Handle<SceneObjectPool> Pool;
    // Gone once nothing holds the template any more.
    std::weak_ptr<const engine::TemplateAsset> Template;
    // Scaled game time when it was last parked, in seconds.
    float CacheTimestamp = 0;
    std::shared_ptr<KestinCommon::PoolSet> PoolSet;
    // False keeps it out of trimming and out of CacheCountCanDestroy.
    bool CanDestroy = true;
    bool HasWoken = false;
    bool HasSet = false;

    bool IsInPool() const { return _isInPool; }
    // Adds it to PoolSet (or takes it out) as well.
    void SetIsInPool(bool value);

    // Gives it its pool, template and set, and registers it with the pool.
    void Set(SceneObjectPool* pool, const PoolTemplate& tpl, std::shared_ptr<KestinCommon::PoolSet> set);
    bool IsTemplate(const PoolTemplate& tpl) const;
    bool TemplateGone() const;
    // "name (SceneObjectPoolItem)".
    std::string ToString() const;

    void Awake() override;
    void OnDestroy() override;

private:
    friend class SceneObjectPoolCacheCore;
    void Register();

    bool _isInPool = false;
    // Orders instances parked within the same frame.
    std::uint64_t parkSerial = 0;
};

} // namespace KestinCommon
