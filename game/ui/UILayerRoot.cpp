/*
 * Owns the one UI root's life: Awake publishes it in the static pointer and settles its canvas
 * before raising `created`, so whoever listens gets a root that is ready to read. Windows and
 * effects then go into the front layer, while the static mask calls reach the root through that
 * pointer and only log when there is none.
 */
#include "game/ui/UILayerRoot.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/ui/BgMask.h"
#include "game/ui/UIContentFitter.h"
#include "game/ui/UIContentHeightFitter.h"
#include "game/ui/UIResolutionMatch.h"

UILayerRoot* UILayerRoot::Instance = nullptr;
engine::Event<UILayerRoot&> UILayerRoot::created;

// Also here, so the pointer never outlives the object however it goes.
UILayerRoot::~UILayerRoot() {
    // Compared first because a newer root's Awake may have replaced the pointer already; the end
    // of the older root must not clear it.
    if (Instance == this) Instance = nullptr;
}

void UILayerRoot::Awake() {
    if (engine::Scene* scene = GetScene()) scene->DontDestroyOnLoad(GetGameObject());
    Instance = this;
    if (!UICamera) {
        // The engine has no tags: the object named like the tag stands in.
        engine::SceneObject* tagged = GetScene() ? GetScene()->Find("UICamera", true) : nullptr;
        engine::Canvas* canvas = tagged ? tagged->GetComponent<engine::Canvas>() : nullptr;
        // Covers both a missing object and one without a canvas. The handle stays empty if this
        // search finds nothing either.
        if (!canvas) canvas = GetGameObject()->GetComponentInParent<engine::Canvas>();
        UICamera = engine::Handle<engine::Canvas>(canvas);
    }
    created.Invoke(*this);
}

void UILayerRoot::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

engine::UILayer* UILayerRoot::GetDrawLayer() {
    // Only a found layer is kept: while the handle is empty each call searches again, so the
    // result can be null and a layer added later is still picked up.
    if (!drawLayer) drawLayer = engine::Handle<engine::UILayer>(GetComponent<engine::UILayer>());
    return drawLayer.Get();
}

void UILayerRoot::PutInFrontUI(engine::SceneObject* go) {
    if (!go) return;
    engine::SceneObject* front = FrontUI.Get();
    if (!front) {
        engine::Log::Error("UILayerRoot has no FrontUI to put " + go->Name() + " in");
        return;
    }
    // The position and scale below are relative to the parent, so the parent has to be set before
    // them. Activation comes last, when the object is already in place.
    go->SetParent(front, false);
    engine::Transform& t = go->GetTransform();
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
    go->SetActive(true);
}

void UILayerRoot::ClearFrontUI() {
    engine::SceneObject* front = FrontUI.Get();
    if (!front || !front->GetScene()) return;
    // Each child takes its own subtree with it.
    for (const auto& child : front->Children()) front->GetScene()->Destroy(child.get());
}

void UILayerRoot::OpenMask() {
    engine::Log::Warning("UICanvas Mask has opened!");
    if (Instance && Instance->MaskGo) Instance->MaskGo->SetActive(true);
}

void UILayerRoot::HideMask() {
    engine::Log::Warning("UICanvas Mask has closed!");
    if (Instance && Instance->MaskGo) Instance->MaskGo->SetActive(false);
}

void UILayerRoot::Fields(engine::FieldBinder& b) {
    b("root", root);
    b("MaskGo", MaskGo);
    b("BackgroundUI", BackgroundUI);
    b("FrontUI", FrontUI);
    b("StaticUI", StaticUI);
    b("UICamera", UICamera);
}

void RegisterUILayerRootComponents(engine::ComponentRegistry& registry) {
    registry.Register<UILayerRoot>("UILayerRoot");
    registry.Register<UIResolutionMatch>("UIResolutionMatch");
    registry.Register<UIContentHeightFitter>("UIContentHeightFitter");
    registry.Register<UIContentFitter>("UIContentFitter");
    registry.Register<BgMask>("BgMask");
}
