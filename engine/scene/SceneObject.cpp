/*
 * Implements the nodes of the object tree: ownership, moves, lookup, components and messages. A
 * parent owns its children through unique_ptr, and a child points back with a raw pointer. The
 * tree also works detached, with no scene; once a scene is set, changes of activity, parent or
 * components are reported to it, and it runs the lifecycle steps. Links and scene pointers are
 * therefore updated before the scene is told. The scene's hidden roots are real parents here, but
 * Parent, Path and ".." do not show them.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// The first counter only rises, the second follows construction and destruction. Relaxed order is
// enough because no other data is published through them.
std::atomic<std::uint64_t> created{0};
std::atomic<std::int64_t> live{0};
} // namespace

SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)), transform(this) {
    created.fetch_add(1, std::memory_order_relaxed);
    live.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t SceneObject::CreatedCount() { return created.load(std::memory_order_relaxed); }

std::int64_t SceneObject::LiveCount() { return live.load(std::memory_order_relaxed); }

SceneObject::~SceneObject() {
    live.fetch_sub(1, std::memory_order_relaxed);
    // Children before components, so a child never outlives its parent's parts.
    children.clear();
    components.clear();
}

// In a detached tree only the flag changes; the scene works out the real activity when the tree is
// added to it.
void SceneObject::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    if (scene) scene->UpdateActivity(this);
}

SceneObject* SceneObject::Parent() const { return parent && !parent->isSceneRoot ? parent : nullptr; }

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = parent; p; p = p->parent) {
        if (p == ancestor) return true;
    }
    return false;
}

bool SceneObject::IsDetachedActive() const {
    // Inside a scene activeInHierarchy is the answer. Here the own flag and those of all ancestors
    // must be true.
    if (scene) return false;
    for (const SceneObject* o = this; o; o = o->parent) {
        if (!o->activeSelf) return false;
    }
    return true;
}

void SceneObject::SetSceneRecursive(Scene* value) {
    scene = value;
    for (auto& child : children) child->SetSceneRecursive(value);
}

// Returns null for an object without a parent, which is owned elsewhere. Scene pointer and
// activity flags are left as they are, so the caller must place the object again or free it.
std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
    if (!parent) return nullptr;
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent = nullptr;
    return self;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (isSceneRoot) throw std::logic_error("A scene root cannot be re-parented");
    // Either case would make a cycle, and the loops that climb parent pointers would not end.
    if (newParent == this || (newParent && newParent->IsChildOf(this)))
        throw std::invalid_argument("Cannot make an object a child of itself or of its own descendant");
    // DestroyObjectNow is walking this subtree, so it must stay where it is.
    if (dying) return;

    SceneObject* target = newParent;
    if (!target) {
        if (!scene) {
            // Detached: becoming a detached root means leaving the current parent.
            if (!parent) return;
            throw std::logic_error("A detached child cannot be moved to the top level; use DetachFromParent");
        }
        // Top level of the same root (scene or persistent) as before.
        SceneObject* top = this;
        while (top->parent && !top->parent->isSceneRoot) top = top->parent;
        target = top->parent;
    }
    // Returning here also keeps the object's place among its siblings.
    if (target == parent) return;
    if (scene && target->scene != scene)
        throw std::logic_error(
            "An object in a scene cannot be moved under an object of another scene or a detached one");

    // Both are read while the old parent is still linked, because the new local values are derived
    // from them.
    Affine2D world = transform.WorldMatrix();
    Vec3 worldPos = transform.Position();

    std::unique_ptr<SceneObject> self = DetachFromParent();
    if (!self) throw std::logic_error("A detached root object is owned by its creator; use AddChild or Scene::Adopt");
    parent = target;
    target->children.push_back(std::move(self));

    if (worldPositionStays) {
        Affine2D parentWorld;
        if (!target->isSceneRoot) parentWorld = target->transform.WorldMatrix();
        // Local is the inverse of the parent's world matrix times the old world matrix. With an
        // unrotated, unscaled parent at x 10 and the object at world x 15, local x is 5. The
        // matrix is 2D, so z is handled apart: world z 5 under a parent at z 2 gives 3.
        Affine2D local = parentWorld.Inverse() * world;
        transform.SetLocalRotation(local.RotationDegrees());
        Vec2 s = local.Scale();
        transform.SetLocalScale({s.x, s.y, transform.LocalScale().z});
        float parentZ = target->isSceneRoot ? 0.0f : target->transform.Position().z;
        transform.SetLocalPosition({local.tx, local.ty, worldPos.z - parentZ});
    }

    Scene* newScene = target->scene;
    // Happens only when a detached object enters a scene; leaving one or changing to another was
    // refused above.
    if (newScene != scene) SetSceneRecursive(newScene);
    if (scene) {
        // Marks come before activity, so steps started by the activity change see the right
        // IsDestroying.
        scene->RemarkAfterMove(this);
        scene->UpdateActivity(this);
    }
}

SceneObject* SceneObject::AddChild(std::unique_ptr<SceneObject> child, bool worldPositionStays) {
    if (!child) return nullptr;
    // An object with a parent is owned by that parent already, and one with a scene may have
    // components in its frame lists.
    if (child->parent || child->scene) throw std::logic_error("AddChild takes a detached root object");
    SceneObject* raw = child.get();
    Affine2D world = raw->transform.WorldMatrix();
    raw->parent = this;
    children.push_back(std::move(child));
    if (worldPositionStays) {
        Affine2D parentWorld = isSceneRoot ? Affine2D{} : transform.WorldMatrix();
        Affine2D local = parentWorld.Inverse() * world;
        raw->transform.SetLocalPosition({local.tx, local.ty, raw->transform.LocalPosition().z});
        raw->transform.SetLocalRotation(local.RotationDegrees());
        Vec2 s = local.Scale();
        raw->transform.SetLocalScale({s.x, s.y, raw->transform.LocalScale().z});
    }
    if (scene) {
        // The whole subtree gets its scene first, because UpdateActivity may run Awake, which may
        // call GetScene on any part of it.
        raw->SetSceneRecursive(scene);
        scene->UpdateActivity(raw);
    }
    return raw;
}

SceneObject* SceneObject::CreateChild(std::string childName) {
    return AddChild(std::make_unique<SceneObject>(std::move(childName)));
}

int SceneObject::SiblingIndex() const {
    if (!parent) return 0;
    const auto& siblings = parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& siblings = parent->children;
    int current = SiblingIndex();
    int last = static_cast<int>(siblings.size()) - 1;
    // The target is the final position, counted after the object is taken out. Moving A to 2 in
    // [A, B, C] leaves [B, C] and then gives [B, C, A]; an index of 9 is clamped to 2 as well.
    int target = std::clamp(index, 0, last);
    if (target == current) return;
    std::unique_ptr<SceneObject> self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, std::move(self));
}

// Follows the path one part at a time. Empty parts and "." are skipped, so "a//b" equals "a/b",
// and an empty path returns this object. ".." from a top-level object gives null. Only the first
// child with a matching name is followed, without trying later siblings of the same name.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty() && node) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            node = node->parent && !node->parent->isSceneRoot ? node->parent : nullptr;
            continue;
        }
        const SceneObject* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name == part) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return const_cast<SceneObject*>(node);
}

SceneObject* SceneObject::FindDeep(std::string_view childName, bool includeInactive) const {
    for (const auto& child : children) {
        // Looks at the child's own flag, so the search also works in a detached tree. An inactive
        // child hides its whole subtree.
        if (!includeInactive && !child->activeSelf) continue;
        if (child->name == childName) return child.get();
        if (auto* found = child->FindDeep(childName, includeInactive)) return found;
    }
    return nullptr;
}

std::string SceneObject::Path() const {
    std::string path = name;
    for (const SceneObject* p = parent; p && !p->isSceneRoot; p = p->parent) path = p->name + "/" + path;
    return path;
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component, ComponentHooks hooks,
                                        const std::type_info& type, std::string_view className) {
    if (dying) throw std::logic_error("Cannot add a component to an object that is being destroyed");
    Component* raw = component.get();
    raw->owner = this;
    raw->hooks = hooks;
    // Simple class name without namespaces, as windows and templates use it.
    raw->className = className.empty() ? SimpleTypeName(type) : std::string(className);
    components.push_back(std::move(component));
    // Comes last because Awake and OnEnable may run inside this call and need the owner, hooks and
    // class name.
    if (scene) scene->ComponentAttached(raw);
    return raw;
}

int SceneObject::SendMessage(const std::string& method, const std::string& argument) {
    // Receivers are collected first, since a handler may add or remove components of this object.
    std::vector<std::pair<Component*, LifeTokenPtr>> targets;
    for (const auto& c : components) {
        if (c->HasMessageHandler(method)) targets.emplace_back(c.get(), c->Token());
    }
    int handled = 0;
    for (auto& [component, alive] : targets) {
        if (!alive->alive) continue;
        try {
            // Only handlers that return normally are counted; one that throws is logged and the
            // rest still get the message.
            if (component->ReceiveMessage(method, argument)) ++handled;
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    return handled;
}

int SceneObject::BroadcastMessage(const std::string& method, const std::string& argument) {
    // The tree is listed before the first delivery, parents before children and siblings in order.
    // Objects created by a handler are not reached, and those freed meanwhile are skipped by their
    // token.
    std::vector<std::pair<SceneObject*, LifeTokenPtr>> nodes;
    std::vector<const SceneObject*> stack{this};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        nodes.emplace_back(const_cast<SceneObject*>(o), o->Token());
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) stack.push_back(it->get());
    }
    int handled = 0;
    for (auto& [node, alive] : nodes) {
        if (alive->alive) handled += node->SendMessage(method, argument);
    }
    return handled;
}

} // namespace engine
