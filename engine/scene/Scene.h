#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class RoutineScheduler;

// The live object tree and the lifecycle of everything in it. Two hidden
// roots hold the top-level objects: the scene's own and the persistent ones
// that survive UnloadScene.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Takes a detached object tree into the scene; its lifecycle starts now.
    SceneObject* Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr,
                       bool worldPositionStays = false);

    std::vector<SceneObject*> RootObjects() const;
    // A name, or a slash path from a top-level object ("Canvas/Window/btn").
    SceneObject* Find(std::string_view nameOrPath, bool includeInactive = false) const;

    // Deferred: marked now, freed at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(SceneObject* object);
    void DestroyImmediate(Component* component);
    // Frees everything marked, repeating until nothing new was marked.
    void FlushDestroyed();
    // Last step of a frame: flush destruction, then close the holes left in
    // the per-frame lists (never while a pass iterates them).
    void EndFrame();

    void DontDestroyOnLoad(SceneObject* object);
    // Destroys every top-level object except the persistent ones.
    void UnloadScene();

    // Delivers a named message to the active object found by name; warns when
    // there is no such object.
    bool SendMessageTo(std::string_view objectName, const std::string& method, const std::string& argument);

    // Frame steps.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();

    void SetRoutineScheduler(RoutineScheduler* scheduler) { routines = scheduler; }
    RoutineScheduler* Routines() const { return routines; }

    std::size_t ActiveUpdaterCount() const { return updaters.size() - updaterHoles; }
    std::size_t PendingDestroyCount() const { return destroyQueue.size(); }

private:
    friend class SceneObject;
    friend class Component;

    void UpdateActivity(SceneObject* object);
    void Activate(SceneObject* object);
    void Deactivate(SceneObject* object);
    void EnableComponent(Component* component);
    void DisableComponent(Component* component);
    void AwakeComponent(Component* component);
    void ComponentAttached(Component* component);
    void ComponentEnabledChanged(Component* component);

    void AddSlot(std::vector<Component*>& list, std::int32_t& slot, Component* component);
    void RemoveSlot(std::vector<Component*>& list, std::size_t& holes, std::int32_t& slot);
    void Compact(std::vector<Component*>& list, std::size_t& holes, std::int32_t Component::*slot);
    void CompactLists();

    void MarkForDestroy(SceneObject* object);
    // A moved object is doomed exactly when it or its new parent is: it
    // leaves a subtree marked for destruction alive, and goes with one it joins.
    void RemarkAfterMove(SceneObject* object);
    void DestroyObjectNow(SceneObject* object);
    void DestroyComponentNow(Component* component);
    void CallOnDestroy(SceneObject* object);

    std::unique_ptr<SceneObject> sceneRoot;
    std::unique_ptr<SceneObject> persistentRoot;
    RoutineScheduler* routines = nullptr;

    std::vector<Component*> updaters;
    std::size_t updaterHoles = 0;
    std::vector<Component*> lateUpdaters;
    std::size_t lateUpdaterHoles = 0;
    std::vector<Component*> pendingStarts;
    std::size_t pendingStartHoles = 0;

    struct Doomed {
        LifeTokenPtr token;
        SceneObject* object = nullptr;
        Component* component = nullptr;
    };
    std::vector<Doomed> destroyQueue;
};

} // namespace engine
