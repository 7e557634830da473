#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/ICacheProcessor.h"
#include "game/common/runtime/SceneObjectPoolCacheCore.h"
#include "game/common/runtime/SceneObjectPoolItem.h"

namespace KestinCommon {

// Reuses scene objects made from templates: Get hands out an instance (a
// parked one of the same template when there is one, else a new one) and
// Release parks it under the pool's own object, hidden by the cache
// processor, until the template is asked for again. Templates are template
// assets, told apart by identity; an instance whose template nobody holds
// any more is destroyed when released. Main thread only.
class SceneObjectPool : public engine::Component {
public:
    using OnCreate = std::function<void(engine::SceneObject*)>;

    static inline const std::string OnPopMessage = "OnPopFromPool";

    // Must be set before the pool parks or hands out anything; without one
    // both refuse with an error log line.
    std::shared_ptr<ICacheProcessor> CacheProcessor;
    std::string DisplayName;

    // With createGo: a new object "[displayName]" under `trans` (kept across
    // scene loads when it has no parent); without: `trans` itself (null and
    // an error log line when there is none). Throws std::logic_error when no
    // engine runs and nothing says which scene.
    static SceneObjectPool* CreateRaw(const std::string& displayName, engine::SceneObject* trans = nullptr,
                                      bool createGo = true);
    static SceneObjectPool* CreateActivationPool(const std::string& displayName, engine::SceneObject* trans = nullptr,
                                                 bool createGo = true);
    static SceneObjectPool* CreateSetScalePool(const std::string& displayName, engine::SceneObject* trans = nullptr,
                                               bool createGo = true);

    // One instance under `parent` (local placement), or null. A reused one is
    // shown by the processor and gets "OnPopFromPool" on its components; a
    // new one gets `onCreate` instead.
    engine::SceneObject* Get(const PoolTemplate& tpl, engine::SceneObject* parent, const OnCreate& onCreate = nullptr);
    template <class T>
    void Get(const PoolTemplate& tpl, engine::SceneObject* parent, int count,
             const std::function<void(T*, int)>& update = nullptr, const OnCreate& onCreate = nullptr) {
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* instance = Get(tpl, parent, onCreate);
            if (instance && update) update(instance->GetComponent<T>(), i);
        }
    }

    // Brings `parent` to exactly `count` children: parks the first ones, or
    // adds instances after the existing ones. Throws std::invalid_argument
    // for no parent, the pool's own object or a negative count; stops short
    // when a Get fails.
    void Constrain(const PoolTemplate& tpl, engine::SceneObject* parent, int count, const OnCreate& onCreate = nullptr);
    std::vector<engine::SceneObject*> ConstrainAndGetList(const PoolTemplate& tpl, engine::SceneObject* parent,
                                                          int count);
    template <class T>
    std::vector<T*> ConstrainAndGetList(const PoolTemplate& tpl, engine::SceneObject* parent, int count,
                                        const std::function<void(T*, int)>& update = nullptr) {
        Constrain(tpl, parent, count);
        std::vector<T*> out;
        for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
            T* component = parent->Child(i)->GetComponent<T>();
            if (update) update(component, static_cast<int>(i));
            out.push_back(component);
        }
        return out;
    }
    // Makes `count` instances and parks them, with every other child `parent` had.
    void Prepare(const PoolTemplate& tpl, engine::SceneObject* parent, int count, const OnCreate& onCreate = nullptr);

    // Parks an instance of this pool; destroys one it does not know.
    void Release(engine::SceneObject* instance);
    // Releases the first child; none: nothing.
    void Release(engine::Transform* parentTrans);
    // Adopts an instance made elsewhere as one of `tpl`, then releases it.
    void ReleaseForTemplate(engine::SceneObject* instance, const PoolTemplate& tpl);
    void ReleaseAllChildren(engine::Transform* parentTrans, const PoolTemplate& tpl,
                            const std::function<bool(engine::SceneObject*)>& check = nullptr);

    // When more than maxCacheCount destroyable instances are parked, the
    // longest parked are destroyed down to minCacheCount. A minimum above
    // the maximum is refused with an error log line.
    void StartCacheCountControl(int minCacheCount, int maxCacheCount);
    void StopCacheCountControl();
    int MinCacheCount() const { return _minCacheCount; }
    int MaxCacheCount() const { return _maxCacheCount; }

    void ClearAll();
    void ClearOneTemplate(const PoolTemplate& tpl);
    // Destroys the one longest-parked destroyable instance.
    void TestClearCache();

    // One line per parked instance, then "registered / parked / destroyable".
    std::string ToString() const;
    // Writes a log line with every registered instance.
    void ReportAllInfo() const;

    const SceneObjectPoolCacheCore& Core() const { return _core; }
    int CacheCount() const { return _core.CacheCount; }
    int CacheCountCanDestroy() const { return _core.CacheCountCanDestroy; }
    int RegisteredCount() const { return static_cast<int>(_core.AllItems().size()); }

    void OnItemWoken(engine::SceneObject* instance, SceneObjectPoolItem* item) { _core.OnItemWoken(instance, item); }
    void OnItemDestroy(const engine::SceneObject* instance) { _core.OnItemDestroy(instance); }

    void OnDestroy() override;

private:
    bool HasProcessor(const char* what) const;
    void CheckCacheCount();
    void DestroyCacheByTime(int count);
    void DestroyItems(const std::vector<SceneObjectPoolItem*>& items);
    std::string TemplateName(const SceneObjectPoolItem& item) const;

    mutable SceneObjectPoolCacheCore _core;
    int _maxCacheCount = -1;
    int _minCacheCount = -1;
};

} // namespace KestinCommon
