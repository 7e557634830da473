/*
 * Keeps the records of a pool: a list that pairs each registered instance with its item, a set of
 * handles that Pop searches, and counters for the parked and the destroyable parked instances. The
 * item's in-pool flag decides whether an instance is parked. Each change of that flag here goes
 * with a change of the counters, and Prune recounts them from the flags. Scene objects are neither
 * moved nor destroyed here; Release returns a verdict that the caller carries out.
 */
#include "game/common/runtime/SceneObjectPoolCacheCore.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

namespace {

bool Live(const SceneObjectPoolCacheCore::Entry& e) {
    engine::SceneObject* instance = e.instance.Get();
    SceneObjectPoolItem* item = e.item.Get();
    // Handles can still resolve while destruction is pending, so the item is asked as well.
    return instance && item && !item->IsDestroying();
}

} // namespace

bool SceneObjectPoolCacheCore::Contains(const engine::SceneObject* instance) const {
    return instance && std::any_of(_allItems.begin(), _allItems.end(),
                                   [instance](const Entry& e) { return e.instance.Get() == instance; });
}

// The instance must not be null, because an entry whose object has gone also reads as null and
// would match.
SceneObjectPoolItem* SceneObjectPoolCacheCore::ItemOf(const engine::SceneObject* instance) const {
    for (const Entry& e : _allItems)
        if (e.instance.Get() == instance) return e.item.Get();
    return nullptr;
}

engine::SceneObject* SceneObjectPoolCacheCore::Pop(const PoolTemplate& tpl) {
    for (const auto& handle : *_poolSet) {
        engine::SceneObject* instance = handle.Get();
        // One marked for destruction would vanish in the caller's hands.
        if (!instance || instance->IsDestroying()) continue;
        SceneObjectPoolItem* item = ItemOf(instance);
        if (!item || item->IsDestroying() || !item->IsInPool() || !item->IsTemplate(tpl)) continue;
        // Flag and counters change together, before the caller gets the instance, so it cannot be
        // handed out twice.
        item->SetIsInPool(false);
        Uncount(*item);
        return instance;
    }
    return nullptr;
}

// Call exactly once for each item that stops being parked. A CanDestroy changed while parked skews
// the second counter until the next Prune.
void SceneObjectPoolCacheCore::Uncount(SceneObjectPoolItem& item) {
    CacheCount -= 1;
    if (item.CanDestroy) CacheCountCanDestroy -= 1;
}

SceneObjectPoolCacheCore::ReleaseResult SceneObjectPoolCacheCore::Release(engine::SceneObject* instance) {
    auto it = std::find_if(_allItems.begin(), _allItems.end(),
                           [instance](const Entry& e) { return e.instance.Get() == instance; });
    if (it == _allItems.end()) return ReleaseResult::Destroy;
    SceneObjectPoolItem* item = it->item.Get();
    if (!item || item->IsDestroying()) {
        engine::Log::Warning("SceneObjectPool:Release failed! com == null, destroyed!");
        // The erase invalidates `it`, so nothing may use the iterator afterwards.
        _allItems.erase(it);
        return ReleaseResult::Destroy;
    }
    // A second release of a parked instance must change nothing, or it would be counted twice.
    if (item->IsInPool()) {
        engine::Log::Warning("SceneObjectPool:Release failed! item.IsInPool, ignored!");
        return ReleaseResult::Ignored;
    }
    // With its template gone no Get could ask for this instance again, so parking it would be
    // pointless.
    if (item->TemplateGone()) {
        engine::Log::Warning("SceneObjectPool:Release failed! template == null, destroyed!");
        return ReleaseResult::Destroy;
    }
    item->CacheTimestamp = static_cast<float>(engine::Time::GameTime());
    item->parkSerial = nextParkSerial++;
    item->SetIsInPool(true);
    CacheCount += 1;
    if (item->CanDestroy) CacheCountCanDestroy += 1;
    return ReleaseResult::Parked;
}

void SceneObjectPoolCacheCore::OnItemWoken(engine::SceneObject* instance, SceneObjectPoolItem* item) {
    // One entry per instance: OnItemDestroy removes a single entry, so a duplicate would outlive
    // it.
    if (!instance || !item || Contains(instance)) return;
    _allItems.push_back({engine::Handle<engine::SceneObject>(instance), engine::Handle<SceneObjectPoolItem>(item)});
}

void SceneObjectPoolCacheCore::OnItemDestroy(const engine::SceneObject* instance) {
    auto it = std::find_if(_allItems.begin(), _allItems.end(),
                           [instance](const Entry& e) { return e.instance.Get() == instance; });
    // A repeated call for the same instance ends here, so the counters drop just once.
    if (it == _allItems.end()) return;
    if (SceneObjectPoolItem* item = it->item.Get(); item && item->IsInPool()) {
        item->SetIsInPool(false);
        Uncount(*item);
    }
    _allItems.erase(it);
}

std::vector<SceneObjectPoolItem*> SceneObjectPoolCacheCore::Parked(const PoolTemplate* onlyOf) const {
    std::vector<SceneObjectPoolItem*> out;
    for (const Entry& e : _allItems) {
        SceneObjectPoolItem* item = e.item.Get();
        // Live also proves that `item` is not null, so it has to be tested first.
        if (!Live(e) || !item->IsInPool()) continue;
        if (onlyOf && !item->IsTemplate(*onlyOf)) continue;
        out.push_back(item);
    }
    std::sort(out.begin(), out.end(),
              [](const SceneObjectPoolItem* a, const SceneObjectPoolItem* b) { return a->parkSerial < b->parkSerial; });
    return out;
}

std::vector<SceneObjectPoolItem*> SceneObjectPoolCacheCore::DestroyableNewestFirst() const {
    std::vector<SceneObjectPoolItem*> out;
    for (SceneObjectPoolItem* item : Parked())
        if (item->CanDestroy) out.push_back(item);
    // Newest first; within one frame the later parked is the newer.
    std::stable_sort(out.begin(), out.end(), [](const SceneObjectPoolItem* a, const SceneObjectPoolItem* b) {
        // Timestamps 3, 3 and 5 with serials 1, 2 and 3 come out as serials 3, 2, 1.
        if (a->CacheTimestamp != b->CacheTimestamp) return a->CacheTimestamp > b->CacheTimestamp;
        return a->parkSerial > b->parkSerial;
    });
    return out;
}

void SceneObjectPoolCacheCore::Prune() {
    std::erase_if(*_poolSet, [](const auto& handle) { return !handle.Get(); });
    int parked = 0, destroyable = 0;
    // The predicate also does the counting, which works because it runs once per entry. Counting
    // afresh corrects for objects destroyed elsewhere that never went through Uncount.
    std::erase_if(_allItems, [&](const Entry& e) {
        if (!e.instance.Get() || !e.item.Get()) return true;
        if (e.item->IsInPool()) {
            ++parked;
            if (e.item->CanDestroy) ++destroyable;
        }
        return false;
    });
    CacheCount = parked;
    CacheCountCanDestroy = destroyable;
}

} // namespace KestinCommon
