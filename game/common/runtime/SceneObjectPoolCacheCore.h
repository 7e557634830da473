#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Object.h"
#include "game/common/runtime/SceneObjectPoolItem.h"

namespace KestinCommon {

// A pool's bookkeeping: every instance it knows (handed out or parked) and
// the parked ones, with their counts.
class SceneObjectPoolCacheCore {
public:
    struct Entry {
        engine::Handle<engine::SceneObject> instance;
        engine::Handle<SceneObjectPoolItem> item;
    };
    enum class ReleaseResult { Parked, Ignored, Destroy };

    int CacheCount = 0;
    int CacheCountCanDestroy = 0;

    const std::shared_ptr<PoolSet>& PoolSetRef() const { return _poolSet; }
    const std::vector<Entry>& AllItems() const { return _allItems; }
    bool Contains(const engine::SceneObject* instance) const;
    SceneObjectPoolItem* ItemOf(const engine::SceneObject* instance) const;

    // The first parked instance of the template, taken out of the cache; null when none.
    engine::SceneObject* Pop(const PoolTemplate& tpl);
    // Parks a registered instance, or says why not (and writes the warning).
    ReleaseResult Release(engine::SceneObject* instance);

    void OnItemWoken(engine::SceneObject* instance, SceneObjectPoolItem* item);
    // Forgets the instance; a parked one leaves the cache and its counts.
    void OnItemDestroy(const engine::SceneObject* instance);

    // Parked and destroyable, the longest parked last.
    std::vector<SceneObjectPoolItem*> DestroyableNewestFirst() const;
    // Every parked item, in the order they were parked; of one template when given.
    std::vector<SceneObjectPoolItem*> Parked(const PoolTemplate* onlyOf = nullptr) const;

    // Drops what was freed without telling the pool (an item that never woke
    // up has no OnDestroy), so the counts stay true.
    void Prune();

private:
    void Uncount(SceneObjectPoolItem& item);

    std::shared_ptr<PoolSet> _poolSet = std::make_shared<PoolSet>();
    std::vector<Entry> _allItems;
    std::uint64_t nextParkSerial = 1;
};

} // namespace KestinCommon
