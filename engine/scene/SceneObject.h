#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

// A node of the scene tree. It owns its children and its components; its
// placement is its Transform. An object made with `new`/make_unique is
// detached: nothing of its lifecycle runs until it is attached to a scene.
class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "GameObject");
    ~SceneObject() override;

    // How many scene objects this process has made so far, from any thread:
    // benchmarks and long-play tests tell by it that a loop makes none.
    static std::uint64_t CreatedCount();
    // How many exist now (made and not yet freed), in every scene.
    static std::int64_t LiveCount();

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }

    Scene* GetScene() const { return scene; }
    bool IsDestroying() const { return destroyMarked; }

    // Null for objects at the top of a scene and for detached ones.
    SceneObject* Parent() const;
    // Moves this object under `newParent` (null: to the top of its scene).
    // With worldPositionStays the world placement is kept, else the local one.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    // Takes ownership of a detached object as the last child.
    SceneObject* AddChild(std::unique_ptr<SceneObject> child, bool worldPositionStays = false);
    SceneObject* CreateChild(std::string childName);

    std::size_t ChildCount() const { return children.size(); }
    SceneObject* Child(std::size_t index) const { return children[index].get(); }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }
    bool IsChildOf(const SceneObject* ancestor) const;

    // "a/b/c": a child named a, its child b, and so on; inactive ones too.
    SceneObject* Find(std::string_view path) const;
    // First object of that name at any depth below, pre-order.
    SceneObject* FindDeep(std::string_view childName, bool includeInactive = true) const;
    // Slash-separated names from the top of the scene, for messages.
    std::string Path() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component), HooksOf<T>(), typeid(T));
        return raw;
    }
    // For factories that only know the type at run time (templates). The
    // class name defaults to the C++ type's simple name.
    Component* AttachComponent(std::unique_ptr<Component> component, ComponentHooks hooks, const std::type_info& type,
                               std::string_view className = {});

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyDone) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyDone) out.push_back(t);
        }
        return out;
    }
    // This object first, then its descendants pre-order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy && !IsDetachedActive()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o && !o->isSceneRoot; o = o->parent) {
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Calls `method` on every component of this object that registered it.
    // Returns how many did; none is not an error.
    int SendMessage(const std::string& method, const std::string& argument = {});
    // The same on this object and all its descendants.
    int BroadcastMessage(const std::string& method, const std::string& argument = {});

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy && !IsDetachedActive()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (const auto& child : children) child->CollectInChildren(out, includeInactive);
    }
    // Detached trees (a template being built) answer queries by their own flags.
    bool IsDetachedActive() const;
    void SetSceneRecursive(Scene* value);
    std::unique_ptr<SceneObject> DetachFromParent();

    std::string name;
    Transform transform;
    Scene* scene = nullptr;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool destroyMarked = false;
    // Destroy was called on this very object; the others are marked only
    // for being below one, and leave the doomed subtree if moved out of it.
    bool destroyRequested = false;
    bool dying = false;
    bool isSceneRoot = false;
};

template <class T>
T* Component::GetComponent() const {
    return owner ? owner->GetComponent<T>() : nullptr;
}

} // namespace engine
