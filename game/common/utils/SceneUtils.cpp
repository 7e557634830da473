/*
 * Creates, shows, moves and destroys scene objects, with a hidden-away holding node at the centre.
 * TempNode keeps that node in the running scene; CreateEnsureWoken builds instances under it
 * before moving them to their parent, and DetachAndDestroy parks objects there until they are
 * freed. Since callbacks and destruction can free objects midway, the code holds handles and tests
 * them again after such steps.
 */
#include "game/common/utils/SceneUtils.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

namespace KestinCommon {

namespace {

// A handle, not a pointer, so a node freed along with its scene reads as null on the next lookup.
engine::Handle<engine::SceneObject> tempNode;

engine::Scene& RunningScene() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("SceneUtils needs a running engine");
    return engine->GetScene();
}

} // namespace

engine::SceneObject* SceneUtils::TempNode() {
    engine::Scene& scene = RunningScene();
    engine::SceneObject* node = tempNode.Get();
    // The cached node is reused if it is alive, belongs to the scene now running and is not about
    // to be freed; otherwise a new one replaces it.
    if (node && node->GetScene() == &scene && !node->IsDestroying()) return node;
    node = scene.CreateObject("[TempNode]");
    node->GetTransform().SetPosition({-1000, 0, 0});
    scene.DontDestroyOnLoad(node);
    tempNode = engine::Handle<engine::SceneObject>(node);
    return node;
}

// At a target of 50 frames per second this is 0.02; it is not the measured time of the last frame.
float SceneUtils::FrameDeltaTime() { return static_cast<float>(1.0 / engine::Time::TargetFrameRate()); }

engine::SceneObject* SceneUtils::ShowIndex(const std::vector<engine::SceneObject*>& list, int index) {
    // Checked first: a bad index must not leave everything switched off.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range("SceneUtils.ShowIndex: index " + std::to_string(index) + " is outside a list of " +
                                std::to_string(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]) list[i]->SetActive(static_cast<int>(i) == index);
    }
    return list[static_cast<std::size_t>(index)];
}

// Reads through the pointer without a null test; IsDestroyed checks for null before calling it.
bool SceneUtils::IsGone(const engine::Component* component) {
    const engine::SceneObject* owner = component->GetGameObject();
    return component->IsDestroying() || !owner || owner->IsDestroying();
}

void SceneUtils::DetachAndDestroy(engine::SceneObject* obj) {
    // An object already marked for destruction is left alone, so calling this twice does no harm.
    if (!obj || obj->IsDestroying() || !obj->GetScene()) return;
    engine::Scene* scene = obj->GetScene();
    engine::SceneObject* temp = TempNode();
    // TempNode is in the running scene, so an object from another scene is destroyed where it
    // stands. The second test keeps the node from becoming its own parent.
    if (temp->GetScene() == scene && obj != temp) obj->SetParent(temp, true);
    scene->Destroy(obj);
}

engine::SceneObject* SceneUtils::CreateEnsureWoken(const engine::TemplateAsset& tpl, engine::SceneObject* parent,
                                                   const std::function<void(engine::SceneObject*)>& callback) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Error("SceneUtils.CreateEnsureWoken: no running engine for \"" + tpl.name + "\"");
        return nullptr;
    }
    engine::Scene& scene = engine->GetScene();
    // The final parent is held back until the callback has run, so the instance is set up before
    // it appears there.
    engine::SceneObject* place = parent ? TempNode() : nullptr;
    engine::SceneObject* instance =
        engine::TryInstantiate(tpl, scene, place, engine::ComponentRegistry::Global(), engine->Assets());
    if (!instance) return nullptr;
    // Switching the instance on or running the callback may free it. The raw pointer would then
    // dangle, so the handle is tested before the pointer is used again.
    engine::Handle<engine::SceneObject> alive(instance);
    if (!instance->ActiveSelf()) {
        instance->SetActive(true);
        if (callback && alive) callback(instance);
        if (alive) instance->SetActive(false);
    } else if (callback) {
        callback(instance);
    }
    // An instance that was freed or marked for destruction along the way is reported as null, so
    // the caller does not keep an object about to vanish.
    if (!alive || instance->IsDestroying()) return nullptr;
    if (parent) instance->SetParent(parent, false);
    return instance;
}

std::uint32_t SceneUtils::LayerBit(int layer) {
    int shift = layer % 32;
    // The remainder takes the sign of the layer, and shifting by a negative count is undefined.
    // Layer -1 becomes 31, and layer 33 becomes 1.
    if (shift < 0) shift += 32;
    return 1u << shift;
}

void SceneUtils::SetPictureAndColor(engine::Image* image, std::shared_ptr<const engine::Picture> picture) {
    if (!image) return;
    // The colour is chosen first because the move below empties the pointer.
    image->SetColor(picture ? engine::Color::White() : engine::Color::Black());
    image->SetPicture(std::move(picture));
}

void SceneUtils::SetShownEx(engine::SceneObject* obj, bool value) {
    // Compares the object's own flag, not whether its parents are active, and skips the call when
    // nothing would change.
    if (obj && obj->ActiveSelf() != value) obj->SetActive(value);
}

void SceneUtils::DestroyAll(engine::SceneObject* node, bool immediate) {
    if (!node || !node->GetScene()) return;
    engine::Scene* scene = node->GetScene();
    // Handles are gathered before anything is destroyed, because destroying can change the child
    // list being walked and may free a sibling too. The node itself stays.
    std::vector<engine::Handle<engine::SceneObject>> children;
    for (const auto& child : node->Children()) children.emplace_back(child.get());
    for (auto& child : children) {
        engine::SceneObject* c = child.Get();
        if (!c) continue;
        if (immediate) scene->DestroyImmediate(c);
        else scene->Destroy(c);
    }
}

void SceneUtils::SetLayerRecursively(engine::SceneObject*, int) {}

void SceneUtils::SetLayerRecursively(engine::SceneObject*, const std::string&) {}

void SceneUtils::Reset(engine::SceneObject* node, float scale) {
    if (!node) return;
    engine::Transform& t = node->GetTransform();
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(0);
    t.SetLocalScale({scale, scale, scale});
}

engine::Vec3 SceneUtils::ToScreenRatio(engine::Vec3 v) {
    engine::Vec2 screen{720, 1280};
    if (engine::UISystem* ui = engine::UISystem::Current()) screen = ui->ScreenSize();
    // On a 720x1280 screen (360, 320) gives (0.5, 0.25). An axis whose size is not above 0 gives 0
    // instead of dividing by it.
    return {screen.x > 0 ? v.x / screen.x : 0, screen.y > 0 ? v.y / screen.y : 0, 0};
}

void SceneUtils::ResetShader(engine::SceneObject*) {}

} // namespace KestinCommon
