/*
 * Runs the lifecycle of a tree of objects: activity changes lead to Awake, OnEnable and OnDisable,
 * and the frame passes call Start, Update and LateUpdate. Component code may change the tree from
 * inside these steps, so the activity walks hold life tokens and check state again after a call.
 * Frame lists store components by index, and removal leaves a null hole. Destroy only marks and
 * queues; EndFrame frees the queue and then closes the holes, so it belongs after the passes of a
 * frame.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {
namespace {

// An exception ends only the step that threw it. Flags set before the call stay set, so a
// component whose Awake throws counts as awoken and is not woken again.
template <class F>
void Guarded(F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Exception(std::string_view("unknown exception in a component"));
    }
}

using ObjectList = std::vector<std::pair<SceneObject*, LifeTokenPtr>>;
using ComponentList = std::vector<std::pair<Component*, LifeTokenPtr>>;

// Lifecycle steps may add or remove components, which would invalidate iterators into the live
// list. The tokens tell which entries were freed since the copy; components added meanwhile go
// through ComponentAttached instead.
ComponentList SnapshotComponents(const SceneObject* object) {
    ComponentList list;
    list.reserve(object->Components().size());
    for (const auto& c : object->Components()) list.emplace_back(c.get(), c->Token());
    return list;
}

} // namespace

Scene::Scene() {
    // The roots have no parent from which UpdateActivity could derive their state, so scene and
    // activity are set by hand. Everything below relies on both roots being active.
    for (auto* root : {&sceneRoot, &persistentRoot}) {
        *root = std::make_unique<SceneObject>(root == &sceneRoot ? "<scene>" : "<persistent>");
        (*root)->isSceneRoot = true;
        (*root)->scene = this;
        (*root)->activeInHierarchy = true;
    }
}

Scene::~Scene() {
    // Tear down with the usual disable and destroy steps so components can
    // release what they hold elsewhere.
    for (auto* root : {sceneRoot.get(), persistentRoot.get()}) {
        while (!root->children.empty()) DestroyObjectNow(root->children.back().get());
    }
    destroyQueue.clear();
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    return Adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

// Without a parent the object goes under the scene root. AddChild takes ownership and may run
// Awake and OnEnable before it returns.
SceneObject* Scene::Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent, bool worldPositionStays) {
    if (parent && parent->scene != this) throw std::logic_error("The parent belongs to another scene");
    return (parent ? parent : sceneRoot.get())->AddChild(std::move(object), worldPositionStays);
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (auto* root : {sceneRoot.get(), persistentRoot.get()}) {
        for (auto& child : root->children) out.push_back(child.get());
    }
    return out;
}

SceneObject* Scene::Find(std::string_view nameOrPath, bool includeInactive) const {
    auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        // Top-level names may repeat, so each match is tried until the rest of the path resolves.
        // For "A/B/C" the top level must be "A" and the remainder "B/C" is looked up below it.
        for (SceneObject* top : RootObjects()) {
            if (top->name != first) continue;
            SceneObject* found = top->Find(nameOrPath.substr(slash + 1));
            if (found && (includeInactive || found->activeInHierarchy)) return found;
        }
        return nullptr;
    }
    for (auto* root : {sceneRoot.get(), persistentRoot.get()}) {
        if (root->name == nameOrPath) continue;
        for (auto& top : root->children) {
            if (!includeInactive && !top->activeInHierarchy) continue;
            if (top->name == nameOrPath) return top.get();
            if (auto* found = top->FindDeep(nameOrPath, includeInactive)) return found;
        }
    }
    return nullptr;
}

// ---- activity -------------------------------------------------------------

void Scene::UpdateActivity(SceneObject* object) {
    // Activity needs the object's own flag and an active parent: an object with activeSelf true
    // under an inactive parent stays inactive. Acting only on a mismatch makes repeated calls
    // harmless.
    bool wanted = object->scene == this && object->activeSelf && !object->dying && object->parent &&
                  object->parent->activeInHierarchy;
    if (wanted && !object->activeInHierarchy) Activate(object);
    else if (!wanted && object->activeInHierarchy) Deactivate(object);
}

void Scene::Activate(SceneObject* object) {
    // Flags first for the whole subtree, so an Awake sees its children active.
    ObjectList turned;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->activeInHierarchy = true;
        turned.emplace_back(o, o->Token());
        // Pushed in reverse so that they pop in sibling order. P with children A and B, where A
        // has child X, gives P, A, X, B.
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) {
            SceneObject* child = it->get();
            if (child->activeSelf && !child->dying && !child->activeInHierarchy) stack.push_back(child);
        }
    }
    for (auto& [o, token] : turned) {
        // An Awake or OnEnable earlier in this walk may have freed this object or switched it off
        // again.
        if (!token->alive || !o->activeInHierarchy) continue;
        for (auto& [c, ctoken] : SnapshotComponents(o)) {
            if (!ctoken->alive || c->destroyDone || !o->activeInHierarchy) continue;
            if (!c->awoken) AwakeComponent(c);
            // Checked again because Awake may have disabled, enabled or destroyed the component.
            if (ctoken->alive && c->enabled && o->activeInHierarchy && !c->enabledActive && !c->destroyDone)
                EnableComponent(c);
        }
    }
}

void Scene::Deactivate(SceneObject* object) {
    ObjectList turned;
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->activeInHierarchy = false;
        turned.emplace_back(o, o->Token());
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) {
            // An inactive child is not followed, since its whole subtree is inactive already.
            if ((*it)->activeInHierarchy) stack.push_back(it->get());
        }
    }
    for (auto& [o, token] : turned) {
        // An OnDisable may have switched this object back on; its components then stay enabled and
        // get no OnDisable.
        if (!token->alive || o->activeInHierarchy) continue;
        for (auto& [c, ctoken] : SnapshotComponents(o)) {
            if (ctoken->alive && c->enabledActive) DisableComponent(c);
        }
    }
}

void Scene::AwakeComponent(Component* c) {
    // Set before the call, so a SetEnabled from inside Awake does not wake the component a second
    // time.
    c->awoken = true;
    Guarded([c] { c->Awake(); });
}

void Scene::EnableComponent(Component* c) {
    c->enabledActive = true;
    // Until its first Start a component waits in pendingStarts, and RunStarts moves it to the
    // update lists. When enabled again later it goes straight to those lists.
    if (!c->started) {
        AddSlot(pendingStarts, c->startSlot, c);
    } else {
        if (c->hooks.update) AddSlot(updaters, c->updateSlot, c);
        if (c->hooks.lateUpdate) AddSlot(lateUpdaters, c->lateSlot, c);
    }
    // Comes after the slots are taken, so an OnEnable that disables its own component finds them
    // and gives them back.
    Guarded([c] { c->OnEnable(); });
}

void Scene::DisableComponent(Component* c) {
    c->enabledActive = false;
    RemoveSlot(pendingStarts, pendingStartHoles, c->startSlot);
    RemoveSlot(updaters, updaterHoles, c->updateSlot);
    RemoveSlot(lateUpdaters, lateUpdaterHoles, c->lateSlot);
    Guarded([c] { c->OnDisable(); });
}

void Scene::ComponentAttached(Component* c) {
    SceneObject* o = c->owner;
    // Nothing is lost by returning here: Activate wakes the component once the object becomes
    // active.
    if (!o->activeInHierarchy) return;
    LifeTokenPtr token = c->Token();
    AwakeComponent(c);
    if (token->alive && c->enabled && o->activeInHierarchy && !c->enabledActive && !c->destroyDone) EnableComponent(c);
}

void Scene::ComponentEnabledChanged(Component* c) {
    if (!c->owner->activeInHierarchy || c->destroyDone) return;
    if (c->enabled && !c->enabledActive) {
        // Activate sets the flags of a whole subtree before waking it, so another component's
        // Awake can enable one whose own turn has not come yet.
        if (!c->awoken) AwakeComponent(c);
        EnableComponent(c);
    } else if (!c->enabled && c->enabledActive) {
        DisableComponent(c);
    }
}

// ---- per-frame lists --------------------------------------------------------

void Scene::AddSlot(std::vector<Component*>& list, std::int32_t& slot, Component* c) {
    // A slot is the component's index in the list, or -1 when it is not listed, so adding twice
    // does not list it twice.
    if (slot >= 0) return;
    slot = static_cast<std::int32_t>(list.size());
    list.push_back(c);
}

void Scene::RemoveSlot(std::vector<Component*>& list, std::size_t& holes, std::int32_t& slot) {
    if (slot < 0) return;
    // A hole, not an erase: a pass may be iterating this list by index.
    list[static_cast<std::size_t>(slot)] = nullptr;
    slot = -1;
    ++holes;
}

// Closes the holes in place and rewrites each moved component's slot. [A, null, B] becomes [A, B]
// and B's slot goes from 2 to 1. The write index never passes the read position, so no unread
// entry is overwritten.
void Scene::Compact(std::vector<Component*>& list, std::size_t& holes, std::int32_t Component::*slot) {
    if (holes == 0) return;
    std::size_t out = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->*slot = static_cast<std::int32_t>(out);
        list[out++] = c;
    }
    list.resize(out);
    holes = 0;
}

void Scene::CompactLists() {
    Compact(updaters, updaterHoles, &Component::updateSlot);
    Compact(lateUpdaters, lateUpdaterHoles, &Component::lateSlot);
}

void Scene::RunStarts() {
    // Components enabled by a Start are started in the same pass.
    for (std::size_t i = 0; i < pendingStarts.size(); ++i) {
        Component* c = pendingStarts[i];
        if (!c) continue;
        pendingStarts[i] = nullptr;
        // The slot is released before Start runs. If Start disables the component, RemoveSlot must
        // not touch this list for it.
        c->startSlot = -1;
        if (c->destroyMarked || !c->enabledActive || c->started) continue;
        c->started = true;
        LifeTokenPtr token = c->Token();
        Guarded([c] { c->Start(); });
        // Start may have disabled or destroyed the component. If it was disabled and enabled
        // again, it already holds its update slots and AddSlot does nothing.
        if (!token->alive || !c->enabledActive || c->destroyDone) continue;
        if (c->hooks.update) AddSlot(updaters, c->updateSlot, c);
        if (c->hooks.lateUpdate) AddSlot(lateUpdaters, c->lateSlot, c);
    }
    // Each entry has been handled by now, so the list is emptied instead of compacted.
    pendingStarts.clear();
    pendingStartHoles = 0;
}

void Scene::RunUpdates() {
    // Updaters added during the pass begin next frame.
    const std::size_t count = updaters.size();
    // The list cannot shrink during the pass, because compaction waits for EndFrame. With three
    // entries, if the first disables and re-enables the second, index 1 becomes null and the new
    // index 3 lies past count, so the second one skips this frame.
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updaters[i];
        if (c && !c->destroyMarked) Guarded([c] { c->Update(); });
    }
}

void Scene::RunLateUpdates() {
    const std::size_t count = lateUpdaters.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = lateUpdaters[i];
        if (c && !c->destroyMarked) Guarded([c] { c->LateUpdate(); });
    }
}

// ---- destruction -------------------------------------------------------------

void Scene::MarkForDestroy(SceneObject* object) {
    // Marks the whole subtree and its tokens, so code holding only a token can also see that the
    // target is going. Nothing is queued or freed here.
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroyMarked = true;
        o->Token()->destroying = true;
        for (auto& c : o->components) {
            c->destroyMarked = true;
            c->Token()->destroying = true;
        }
        for (auto& child : o->children) stack.push_back(child.get());
    }
}

void Scene::RemarkAfterMove(SceneObject* object) {
    SceneObject* parent = object->parent;
    const bool parentDoomed = parent && !parent->isSceneRoot && parent->destroyMarked;
    if (!parentDoomed && !object->destroyMarked) return;
    // Marks are worked out anew from the inherited state and each node's own request. An object
    // marked only through its old parent is cleared under a living one, while a component in it
    // that was destroyed by itself stays marked.
    std::vector<std::pair<SceneObject*, bool>> stack{{object, parentDoomed}};
    while (!stack.empty()) {
        auto [o, inherited] = stack.back();
        stack.pop_back();
        const bool doomed = inherited || o->destroyRequested;
        o->destroyMarked = doomed;
        o->Token()->destroying = doomed;
        for (auto& c : o->components) {
            const bool gone = doomed || c->destroyRequested;
            c->destroyMarked = gone;
            c->Token()->destroying = gone;
        }
        for (auto& child : o->children) stack.emplace_back(child.get(), doomed);
    }
}

void Scene::Destroy(SceneObject* object) {
    // Also covers objects below a marked ancestor: they go with it and need no queue entry.
    if (!object || object->destroyMarked) return;
    if (object->isSceneRoot) throw std::logic_error("A scene root cannot be destroyed");
    if (object->scene != this) throw std::logic_error("Destroy of an object that is not in this scene");
    object->destroyRequested = true;
    MarkForDestroy(object);
    destroyQueue.push_back({object->Token(), object, nullptr});
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyMarked) return;
    if (component->GetScene() != this) throw std::logic_error("Destroy of a component that is not in this scene");
    component->destroyRequested = true;
    component->destroyMarked = true;
    component->Token()->destroying = true;
    destroyQueue.push_back({component->Token(), nullptr, component});
}

void Scene::DestroyImmediate(SceneObject* object) {
    if (!object) return;
    if (object->isSceneRoot) throw std::logic_error("A scene root cannot be destroyed");
    if (object->scene != this) throw std::logic_error("Destroy of an object that is not in this scene");
    // An object already queued by Destroy is accepted too; its queue entry is later skipped
    // because its token is dead.
    MarkForDestroy(object);
    DestroyObjectNow(object);
}

void Scene::DestroyImmediate(Component* component) {
    if (!component) return;
    if (component->GetScene() != this) throw std::logic_error("Destroy of a component that is not in this scene");
    component->destroyMarked = true;
    component->Token()->destroying = true;
    DestroyComponentNow(component);
}

void Scene::CallOnDestroy(SceneObject* object) {
    // Children first: a parent's OnDestroy may still rely on its own parts.
    for (std::size_t i = 0; i < object->children.size(); ++i) CallOnDestroy(object->children[i].get());
    // Walks by index because an OnDestroy may change the lists. Components that were never awoken
    // get no OnDestroy but are still closed and lose their connections.
    for (std::size_t i = 0; i < object->components.size(); ++i) {
        Component* c = object->components[i].get();
        if (c->awoken && !c->destroyDone) Guarded([c] { c->OnDestroy(); });
        c->destroyDone = true;
        c->listening.clear();
    }
}

void Scene::DestroyObjectNow(SceneObject* object) {
    // A step run by this teardown may ask to destroy the same object again; that call ends here.
    if (object->dying) return;
    MarkForDestroy(object);
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // Set on the whole subtree before any OnDisable runs. UpdateActivity and SetParent turn
        // away dying objects, so those steps can neither reactivate them nor move them out.
        o->dying = true;
        for (auto& child : o->children) stack.push_back(child.get());
    }

    LifeTokenPtr token = object->Token();
    if (object->activeInHierarchy) Deactivate(object);
    if (!token->alive) return;
    CallOnDestroy(object);

    // The frame lists hold raw pointers, so each slot must be given back before the subtree is
    // freed.
    stack.push_back(object);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components) {
            RemoveSlot(pendingStarts, pendingStartHoles, c->startSlot);
            RemoveSlot(updaters, updaterHoles, c->updateSlot);
            RemoveSlot(lateUpdaters, lateUpdaterHoles, c->lateSlot);
        }
        for (auto& child : o->children) stack.push_back(child.get());
    }
    // Takes ownership from the parent first, so the parent's child list no longer holds the object
    // while its destructors run.
    std::unique_ptr<SceneObject> doomed = object->DetachFromParent();
    doomed.reset();
}

void Scene::DestroyComponentNow(Component* c) {
    SceneObject* o = c->owner;
    // When the whole object is dying, its own teardown takes care of its components.
    if (c->destroyDone || o->dying) return;
    LifeTokenPtr token = c->Token();
    if (c->enabledActive) DisableComponent(c);
    if (!token->alive || c->destroyDone) return;
    // Set before OnDestroy, so a nested destroy of the same component returns early and messages
    // no longer reach it.
    c->destroyDone = true;
    if (c->awoken) Guarded([c] { c->OnDestroy(); });
    if (!token->alive) return;
    c->listening.clear();
    RemoveSlot(pendingStarts, pendingStartHoles, c->startSlot);
    RemoveSlot(updaters, updaterHoles, c->updateSlot);
    RemoveSlot(lateUpdaters, lateUpdaterHoles, c->lateSlot);
    auto& list = o->components;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it == list.end()) return;
    // Held in a local so that the destructor runs after the erase, when the component list is
    // consistent again.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
}

void Scene::FlushDestroyed() {
    // A destruction may mark more; bounded so a destroy loop cannot hang a frame.
    for (int pass = 0; pass < 64 && !destroyQueue.empty(); ++pass) {
        std::vector<Doomed> batch;
        // Requests made while this batch runs land in the emptied queue and are taken by the next
        // pass, so the loop below never iterates a growing vector.
        batch.swap(destroyQueue);
        for (auto& d : batch) {
            // The target may have been freed earlier, for example together with its parent.
            if (!d.token->alive) continue;
            if (d.object) DestroyObjectNow(d.object);
            else DestroyComponentNow(d.component);
        }
    }
    if (!destroyQueue.empty()) Log::Warning("Destruction kept marking new objects; the rest waits for the next frame");
}

void Scene::EndFrame() {
    // Flushing leaves holes in the frame lists, so compaction comes second.
    FlushDestroyed();
    CompactLists();
}

// Moves the whole top-level tree that contains the object, and does nothing if that tree is
// persistent already. Both roots are active and in the same scene, so no lifecycle step is due.
void Scene::DontDestroyOnLoad(SceneObject* object) {
    if (!object || object->scene != this) return;
    SceneObject* top = object;
    while (top->parent && !top->parent->isSceneRoot) top = top->parent;
    if (top->parent != sceneRoot.get()) return;
    std::unique_ptr<SceneObject> moved = top->DetachFromParent();
    moved->parent = persistentRoot.get();
    persistentRoot->children.push_back(std::move(moved));
}

void Scene::UnloadScene() {
    // Destroy only marks and queues, so the child list does not change under this loop. The
    // objects stay until the next flush.
    for (auto& child : sceneRoot->children) Destroy(child.get());
}

bool Scene::SendMessageTo(std::string_view objectName, const std::string& method, const std::string& argument) {
    SceneObject* target = Find(objectName);
    if (!target) {
        Log::Warning("Message " + method + " was not delivered: no active object named " + std::string(objectName));
        return false;
    }
    // False also when the object was found but no handler completed.
    return target->SendMessage(method, argument) > 0;
}

} // namespace engine
