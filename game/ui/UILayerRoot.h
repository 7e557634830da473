#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Canvas;
class ComponentRegistry;
class UILayer;
} // namespace engine

// The game's one UI root: it outlives scene changes, holds the layers
// windows go into and a full-screen mask that blocks input while shown.
class UILayerRoot : public engine::Component {
public:
    engine::Handle<engine::SceneObject> MaskGo;
    engine::Handle<engine::SceneObject> BackgroundUI;
    engine::Handle<engine::SceneObject> FrontUI;
    engine::Handle<engine::SceneObject> StaticUI;
    // What draws the interface; here that is the canvas, not a camera.
    engine::Handle<engine::Canvas> UICamera;

    // Set when the root is created; cleared only when that root is destroyed,
    // so nothing reads a freed root after a test world ends.
    static UILayerRoot* Instance;
    // Raised when a root is created, so the window manager can take its
    // window parent (GetRootObject) and the root.
    static engine::Event<UILayerRoot&> created;

    ~UILayerRoot() override;

    engine::SceneObject* GetRootObject() const { return root.Get(); }
    // The drawing layer (or canvas) on this object, looked up once.
    engine::UILayer* GetDrawLayer();

    // Moves `go` under FrontUI with local position zero and local scale one,
    // and activates it.
    void PutInFrontUI(engine::SceneObject* go);
    // Destroys everything below FrontUI; FrontUI stays.
    void ClearFrontUI();

    static void OpenMask();
    static void HideMask();

    void Awake() override;
    void OnDestroy() override;
    void Fields(engine::FieldBinder& b) override;

private:
    engine::Handle<engine::SceneObject> root;
    engine::Handle<engine::UILayer> drawLayer;
};

// Registers the UI root and its layout helpers (UILayerRoot,
// UIResolutionMatch, UIContentHeightFitter, UIContentFitter, BgMask) for
// templates.
void RegisterUILayerRootComponents(engine::ComponentRegistry& registry);
