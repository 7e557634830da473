/*
 * Ties a pooled instance to its pool: it tells the pool when the instance is registered, wakes or
 * is destroyed, and keeps the set of parked instances shared through PoolSet in step with its own
 * parked flag. Set has to come first, since until then there is no pool to report to.
 */
#include "game/common/runtime/SceneObjectPoolItem.h"

#include <algorithm>

#include "engine/assets/TemplateAsset.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/SceneObjectPool.h"

namespace KestinCommon {

void SceneObjectPoolItem::SetIsInPool(bool value) {
    _isInPool = value;
    if (!PoolSet) return;
    engine::SceneObject* self = GetGameObject();
    // Looked up first, so repeating a value neither adds the instance twice nor erases a missing
    // one.
    auto it = std::find_if(PoolSet->begin(), PoolSet->end(), [self](const auto& h) { return h.Get() == self; });
    if (value && it == PoolSet->end()) PoolSet->emplace_back(self);
    if (!value && it != PoolSet->end()) PoolSet->erase(it);
}

void SceneObjectPoolItem::Set(SceneObjectPool* pool, const PoolTemplate& tpl,
                              std::shared_ptr<KestinCommon::PoolSet> set) {
    Pool = engine::Handle<SceneObjectPool>(pool);
    Template = tpl;
    PoolSet = std::move(set);
    HasSet = true;
    // Registered at once: an instance adopted while switched off would
    // otherwise wait for an Awake that may never come.
    Register();
}

void SceneObjectPoolItem::Awake() {
    HasWoken = true;
    // After Set this is a second registration of the same instance, so OnItemWoken has to accept
    // repeats.
    if (HasSet) Register();
}

void SceneObjectPoolItem::Register() {
    if (SceneObjectPool* pool = Pool.Get()) pool->OnItemWoken(GetGameObject(), this);
}

void SceneObjectPoolItem::OnDestroy() {
    if (SceneObjectPool* pool = Pool.Get()) pool->OnItemDestroy(GetGameObject());
}

bool SceneObjectPoolItem::IsTemplate(const PoolTemplate& tpl) const {
    // Compares ownership, not addresses, so a new template at a freed one's address does not
    // match.
    return tpl && !Template.owner_before(tpl) && !tpl.owner_before(Template) && !Template.expired();
}

bool SceneObjectPoolItem::TemplateGone() const { return Template.expired(); }

std::string SceneObjectPoolItem::ToString() const {
    return (GetGameObject() ? GetGameObject()->Name() : std::string()) + " (SceneObjectPoolItem)";
}

} // namespace KestinCommon
