/*
 * Hands out scene objects built from templates and takes them back for reuse. The cache core keeps
 * the record of which instances are registered and parked, while this code does the scene work:
 * Get reparents a parked match or builds a new instance, and Release parks, destroys or ignores
 * one as the core decides. Both prune the core first, so objects that have gone no longer count.
 * Each parking is followed by a check of the cache limits, which may destroy the longest parked
 * instances.
 */
#include "game/common/runtime/SceneObjectPool.h"

#include <stdexcept>

#include "engine/assets/TemplateAsset.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/common/utils/DebugUtils.h"
#include "game/common/utils/SceneUtils.h"

namespace KestinCommon {

SceneObjectPool* SceneObjectPool::CreateRaw(const std::string& displayName, engine::SceneObject* trans, bool createGo) {
    engine::SceneObject* object = nullptr;
    if (createGo) {
        // The parent decides the scene, so a running engine is needed just when there is no parent
        // or it has no scene.
        engine::Scene* scene = trans ? trans->GetScene() : nullptr;
        if (!scene) {
            engine::Engine* engine = engine::Engine::Current();
            if (!engine) throw std::logic_error("SceneObjectPool.CreateRaw needs a running engine");
            scene = &engine->GetScene();
        }
        object = scene->CreateObject("[" + displayName + "]", trans);
        if (!trans) scene->DontDestroyOnLoad(object);
    } else {
        if (!trans) {
            engine::Log::Error("Create SceneObjectPool parent not found! " + displayName);
            return nullptr;
        }
        object = trans;
    }
    auto* pool = object->AddComponent<SceneObjectPool>();
    pool->DisplayName = displayName;
    return pool;
}

SceneObjectPool* SceneObjectPool::CreateActivationPool(const std::string& displayName, engine::SceneObject* trans,
                                                       bool createGo) {
    SceneObjectPool* pool = CreateRaw(displayName, trans, createGo);
    // The pool is null when createGo is false and no parent was given; CreateRaw has logged that
    // already.
    if (pool) pool->CacheProcessor = std::make_shared<ActivationProcessor>();
    return pool;
}

SceneObjectPool* SceneObjectPool::CreateSetScalePool(const std::string& displayName, engine::SceneObject* trans,
                                                     bool createGo) {
    SceneObjectPool* pool = CreateRaw(displayName, trans, createGo);
    if (pool) pool->CacheProcessor = std::make_shared<SetScaleProcessor>();
    return pool;
}

bool SceneObjectPool::HasProcessor(const char* what) const {
    if (CacheProcessor) return true;
    engine::Log::Error("SceneObjectPool " + DisplayName + " has no CacheProcessor; " + what + " refused");
    return false;
}

engine::SceneObject* SceneObjectPool::Get(const PoolTemplate& tpl, engine::SceneObject* parent,
                                          const OnCreate& onCreate) {
    if (!tpl) {
        engine::Log::Error("SceneObjectPool Get template == null");
        return nullptr;
    }
    if (!HasProcessor("Get")) return nullptr;
    _core.Prune();
    if (engine::SceneObject* reused = _core.Pop(tpl)) {
        // Moved to its new parent before the processor shows it, so it does not appear under the
        // pool's object first.
        reused->SetParent(parent, false);
        // The processor or a message handler may destroy the instance; the handle notices, and Get
        // then returns null.
        engine::Handle<engine::SceneObject> alive(reused);
        CacheProcessor->OnPop(reused);
        if (alive) reused->SendMessage(OnPopMessage);
        return alive.Get();
    }

    engine::Vec3 scale{1, 1, 1};
    // Creating the instance may run code that destroys this pool, so the callback goes through a
    // handle instead of using `this`.
    engine::Handle<SceneObjectPool> self(this);
    engine::SceneObject* made = SceneUtils::CreateEnsureWoken(*tpl, parent, [&](engine::SceneObject* instance) {
        // The local scale read here is written back once creation has finished, so a change made
        // to it in between does not last.
        scale = instance->GetTransform().LocalScale();
        SceneObjectPool* pool = self.Get();
        // An instance that is registered already, or whose template brings its own item, must not
        // get a second one.
        if (!pool || pool->_core.Contains(instance) || instance->GetComponent<SceneObjectPoolItem>()) return;
        instance->AddComponent<SceneObjectPoolItem>()->Set(pool, tpl, pool->_core.PoolSetRef());
    });
    if (!made) return nullptr;
    made->GetTransform().SetLocalScale(scale);
    if (onCreate) onCreate(made);
    return made;
}

void SceneObjectPool::Constrain(const PoolTemplate& tpl, engine::SceneObject* parent, int count,
                                const OnCreate& onCreate) {
    if (!parent) throw std::invalid_argument("parentshould not be null in SceneObject::Constrain");
    // Parked instances are children of the pool's own object: they would be counted as if in use,
    // and releasing them would put them back under the same parent.
    if (parent == GetGameObject()) throw std::invalid_argument("parent transform should not be pool itself!");
    // It could never be reached, and would release from an empty parent.
    if (count < 0) throw std::invalid_argument("count should not be negative in SceneObject::Constrain");
    // With 5 children and a count of 3 the first two are released; with 2 and a count of 4 two are
    // fetched. The number is tracked here and not read again each round, because a refused or
    // ignored Release can leave its child in place and the loop must still end.
    int children = static_cast<int>(parent->ChildCount());
    while (children != count) {
        if (children > count) {
            if (parent->ChildCount() > 0) Release(parent->Child(0));
            --children;
        } else {
            // A Get that makes nothing adds no child: stop rather than count it.
            if (!Get(tpl, parent, onCreate)) break;
            ++children;
        }
    }
}

std::vector<engine::SceneObject*> SceneObjectPool::ConstrainAndGetList(const PoolTemplate& tpl,
                                                                       engine::SceneObject* parent, int count) {
    Constrain(tpl, parent, count);
    std::vector<engine::SceneObject*> out;
    // Lists whatever is under the parent now, including children that were there before and came
    // from another template.
    for (const auto& child : parent->Children()) out.push_back(child.get());
    return out;
}

void SceneObjectPool::Prepare(const PoolTemplate& tpl, engine::SceneObject* parent, int count,
                              const OnCreate& onCreate) {
    // Existing children count toward `count`: with 2 present and a count of 5, three are fetched
    // and then all five are released. Cache limits apply during the second call, so fewer may stay
    // parked.
    Constrain(tpl, parent, count, onCreate);
    Constrain(tpl, parent, 0, onCreate);
}

void SceneObjectPool::Release(engine::SceneObject* instance) {
    if (!instance) return;
    if (!HasProcessor("Release")) return;
    _core.Prune();
    // The core has already updated its flags and counters when it answers Parked; the scene side
    // has to follow before anything else uses the pool.
    switch (_core.Release(instance)) {
    case SceneObjectPoolCacheCore::ReleaseResult::Ignored: return;
    case SceneObjectPoolCacheCore::ReleaseResult::Destroy: SceneUtils::DetachAndDestroy(instance); return;
    case SceneObjectPoolCacheCore::ReleaseResult::Parked: break;
    }
    instance->SetParent(GetGameObject(), false);
    CacheProcessor->OnCached(instance, this);
    // This may destroy the instance just parked, for example when both limits are 0 and it is
    // destroyable, so callers must not use the pointer after a release.
    CheckCacheCount();
}

void SceneObjectPool::Release(engine::Transform* parentTrans) {
    if (!parentTrans) return;
    engine::SceneObject* parent = parentTrans->GetGameObject();
    if (!parent || parent->ChildCount() == 0) return;
    Release(parent->Child(0));
}

void SceneObjectPool::ReleaseForTemplate(engine::SceneObject* instance, const PoolTemplate& tpl) {
    if (!instance) return;
    // An instance that carries an item but is unknown to this pool is not adopted, and the Release
    // below then destroys it.
    if (tpl && !_core.Contains(instance) && !instance->GetComponent<SceneObjectPoolItem>())
        instance->AddComponent<SceneObjectPoolItem>()->Set(this, tpl, _core.PoolSetRef());
    Release(instance);
}

void SceneObjectPool::ReleaseAllChildren(engine::Transform* parentTrans, const PoolTemplate& tpl,
                                         const std::function<bool(engine::SceneObject*)>& check) {
    if (!parentTrans || !parentTrans->GetGameObject()) return;
    // Chosen first and released afterwards, because a release moves children away and would
    // disturb the loop over them. Handles cover a child that goes while an earlier one is
    // released.
    std::vector<engine::Handle<engine::SceneObject>> chosen;
    for (const auto& child : parentTrans->GetGameObject()->Children())
        if (!check || check(child.get())) chosen.emplace_back(child.get());
    for (auto& child : chosen)
        if (engine::SceneObject* c = child.Get()) ReleaseForTemplate(c, tpl);
}

void SceneObjectPool::StartCacheCountControl(int minCacheCount, int maxCacheCount) {
    if (minCacheCount >= 0 && maxCacheCount >= 0 && minCacheCount > maxCacheCount) {
        engine::Log::Error("SceneObjectPool " + DisplayName + ": cache control min " + std::to_string(minCacheCount) +
                           " is above max " + std::to_string(maxCacheCount) + "; refused");
        return;
    }
    // A negative limit passes the test above and switches the control off. Otherwise the limits
    // apply at once to what is already parked.
    _minCacheCount = minCacheCount;
    _maxCacheCount = maxCacheCount;
    CheckCacheCount();
}

void SceneObjectPool::StopCacheCountControl() {
    _minCacheCount = -1;
    _maxCacheCount = -1;
}

void SceneObjectPool::CheckCacheCount() {
    _core.Prune();
    // With limits 2 and 5, five destroyable instances are left alone, while a sixth makes four go
    // and leaves two. The gap between the limits keeps a full cache from destroying something on
    // every release.
    if (_maxCacheCount < 0 || _minCacheCount < 0 || _maxCacheCount >= _core.CacheCountCanDestroy) return;
    engine::Log::Info(DisplayName + " start clear cache min:" + std::to_string(_minCacheCount) +
                      " max:" + std::to_string(_maxCacheCount) + " cur:" + std::to_string(_core.CacheCountCanDestroy));
    DestroyCacheByTime(_core.CacheCountCanDestroy - _minCacheCount);
}

void SceneObjectPool::DestroyCacheByTime(int count) {
    // A negative count would turn into a huge one in the unsigned cast below.
    if (count <= 0) return;
    std::vector<SceneObjectPoolItem*> items = _core.DestroyableNewestFirst();
    std::size_t take = std::min(items.size(), static_cast<std::size_t>(count));
    // The list runs from newest to oldest, so the longest parked are at its tail: of 6 items and a
    // count of 4, the last four are taken. `take` is capped at the size so the range cannot start
    // before the list does.
    std::vector<SceneObjectPoolItem*> oldest(items.end() - static_cast<std::ptrdiff_t>(take), items.end());
    engine::Log::Info("DestroyCacheByTime: " + DebugUtils::ToDebuggingStr(oldest));
    DestroyItems(oldest);
}

void SceneObjectPool::DestroyItems(const std::vector<SceneObjectPoolItem*>& items) {
    // The item pointers are turned into handles before the first destruction, since destroying one
    // instance may take others with it.
    std::vector<engine::Handle<engine::SceneObject>> instances;
    for (SceneObjectPoolItem* item : items) instances.emplace_back(item->GetGameObject());
    for (auto& handle : instances) {
        engine::SceneObject* instance = handle.Get();
        if (!instance) continue;
        // Counted out now, not when the frame ends and the item goes.
        _core.OnItemDestroy(instance);
        SceneUtils::DetachAndDestroy(instance);
    }
}

// Unlike the cache limits, this also destroys parked instances whose CanDestroy is false.
void SceneObjectPool::ClearAll() { DestroyItems(_core.Parked()); }

void SceneObjectPool::ClearOneTemplate(const PoolTemplate& tpl) {
    if (tpl) DestroyItems(_core.Parked(&tpl));
}

void SceneObjectPool::TestClearCache() { DestroyCacheByTime(1); }

std::string SceneObjectPool::TemplateName(const SceneObjectPoolItem& item) const {
    // The item does not keep its template alive, so the template may have gone by now.
    if (auto tpl = item.Template.lock()) return tpl->name;
    return "null";
}

std::string SceneObjectPool::ToString() const {
    // Pruning is possible in a const method because _core is mutable; it brings the totals below
    // in line with the objects that still exist.
    _core.Prune();
    std::string text;
    for (SceneObjectPoolItem* item : _core.Parked()) {
        text += "instance:" + item->GetGameObject()->Name() + " template:" + TemplateName(*item) +
                " canDestroy:" + DebugUtils::ToText(item->CanDestroy) + "\n\n";
    }
    text += "\n";
    text += std::to_string(_core.AllItems().size()) + " / " + std::to_string(_core.CacheCount) + " / " +
            std::to_string(_core.CacheCountCanDestroy);
    return text;
}

void SceneObjectPool::ReportAllInfo() const {
    _core.Prune();
    std::string text;
    for (const auto& entry : _core.AllItems()) {
        SceneObjectPoolItem* item = entry.item.Get();
        if (!item) continue;
        text += "instance:" + entry.instance->Name() + " template:" + TemplateName(*item) +
                " isInPool:" + DebugUtils::ToText(item->IsInPool()) + " \n";
    }
    engine::Log::Info(text);
}

void SceneObjectPool::OnDestroy() {
    // The parked instances are children of this object and go with it; what
    // is handed out stays, and a later Release finds no pool.
    ClearAll();
}

} // namespace KestinCommon
