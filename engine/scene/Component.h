#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Object.h"

namespace engine {

class SceneObject;
class Scene;
class Transform;
class FieldBinder;
template <class T>
class Task;
class RoutineHandle;

// Which lifecycle steps a component type really overrides; the scene only
// keeps per-frame lists for those, so a frame costs one call per updater.
struct ComponentHooks {
    bool update = true;
    bool lateUpdate = true;
};

class Component : public Object {
public:
    using MessageHandler = std::function<void(const std::string&)>;

    Component() = default;
    ~Component() override;

    SceneObject* GetGameObject() const { return owner; }
    Transform& GetTransform() const;
    Scene* GetScene() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const { return enabledActive; }
    // Marked for destruction (freed at the end of the frame) or freed.
    bool IsDestroying() const { return destroyMarked; }

    const std::string& ClassName() const { return className; }

    // Authored fields, declared once per type; templates and tools use it.
    virtual void Fields(FieldBinder&) {}

    // Routine bound to this component: dropped when the component is destroyed.
    // Named for the log and the debug overlay, or after the component's class.
    RoutineHandle StartRoutine(Task<void> routine, std::string name = {});
    void StopAllRoutines();

    bool HasMessageHandler(const std::string& method) const;
    // Calls the handler registered for `method`; false when there is none.
    bool ReceiveMessage(const std::string& method, const std::string& argument);

    template <class T>
    T* GetComponent() const;

    // Lifecycle steps, called by the scene only. Public so the scene can tell,
    // at compile time, which ones a type overrides (see HooksOf).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    // Makes `method` callable by name (messages from the plug-in, broadcasts).
    void RegisterMessage(std::string method, MessageHandler handler);

    // Subscribes `handler` to `event` until this component is destroyed
    // (right after its OnDestroy), so the handler may use `this` freely.
    template <class... Args, class F>
    void Listen(Event<Args...>& event, F&& handler) {
        listening.push_back(event.Connect(std::forward<F>(handler)));
    }
    // Keeps a connection made elsewhere for as long, likewise.
    void Listen(Connection connection) { listening.push_back(std::move(connection)); }

private:
    friend class Scene;
    friend class SceneObject;

    SceneObject* owner = nullptr;
    std::string className;
    std::unique_ptr<std::vector<std::pair<std::string, MessageHandler>>> messages;
    std::vector<Connection> listening;
    ComponentHooks hooks;
    bool enabled = true;
    bool awoken = false;
    bool enabledActive = false;
    bool started = false;
    bool destroyMarked = false;
    bool destroyRequested = false;
    bool destroyDone = false;
    std::int32_t updateSlot = -1;
    std::int32_t lateSlot = -1;
    std::int32_t startSlot = -1;
};

// `&T::Update` names Component's own member unless T (or a base between)
// declares one; an override that is not public is not nameable here and so
// also counts as an override.
template <class T>
concept InheritsUpdate = requires {
    requires std::is_same_v<decltype(&T::Update), void (Component::*)()>;
};
template <class T>
concept InheritsLateUpdate = requires {
    requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
};

template <class T>
ComponentHooks HooksOf() {
    return ComponentHooks{!InheritsUpdate<T>, !InheritsLateUpdate<T>};
}

} // namespace engine
