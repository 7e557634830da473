#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/GUIAnimType.h"
#include "game/ui/WindowStatus.h"

namespace engine {
class FieldBinder;
class HitTester;
class ParticleSystem;
class TweenAnimation;
class UILayer;
} // namespace engine

// Base of every full-screen window the window manager opens. It sits on the
// root object of the window's template, gives the window its own drawing
// layer and hit-testing, plays the open animation and keeps the state the
// manager works with. Concrete windows override the hooks below.
class WindowBase : public engine::Component {
public:
    engine::Handle<engine::SceneObject> mainRoot;
    engine::Handle<engine::SceneObject> maskLayer;
    WindowStatus winStatus = WindowStatus::Start;
    GUIAnimType windowAnimType = GUIAnimType::None;
    engine::Handle<engine::UILayer> drawLayer;

    // The run-time class's name without namespaces; the template of a window
    // is addressed by exactly this name.
    virtual std::string WinName() const;

    // Called by the window manager.
    virtual void DoReactive() {}
    virtual void DoDisactive() {}
    // Marks the window finished and lets the manager bring back the one beneath.
    virtual void FinishWindow();
    // Raised by FinishWindow; the window manager follows it.
    static engine::Event<WindowBase&> finished;
    virtual void DynamicCall(const std::vector<std::string>& param) { (void)param; }
    virtual void CloseTipsItem() {}
    virtual void CloseTouchEffect() {}
    // Particles below the window draw at the window's order.
    virtual void SetPsSortLayer();

    void PlayAnim();
    void HideWindow();
    void RestoreWindow();
    void ScaleWindow(float scale);

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void DoEnable() {}
    virtual void DoDisable() {}

private:
    engine::Handle<engine::HitTester> graphicHitTester;
    engine::Handle<engine::TweenAnimation> tweenAnimation;
    bool _awakeCalled = false;
    bool _enableCalled = false;
};

// Keeps the particle effects below it drawn at the order of the window they
// are in, shifted by `offSet`.
class SetPSUISortLayer : public engine::Component {
public:
    int offSet = -1;

    // Each renderer gets `sort` + the order it had the first time it was seen
    // + `offSet`, so bringing a window up again does not stack the orders.
    void SetSortLayer(int sort);

    void Fields(engine::FieldBinder& b) override;

private:
    struct Renderer {
        engine::Handle<engine::ParticleSystem> system;
        int baseOrder = 0;
    };
    std::vector<engine::Handle<engine::ParticleSystem>> ps;
    std::vector<Renderer> seen;
};
