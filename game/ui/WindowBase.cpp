/*
 * Carries a window through its life and keeps its particles sorted with it. Awake fills in nodes
 * and components the template left unbound, and each activation sets the status to Active and
 * plays the opening animation. Finishing only marks the window and raises finished; destroying the
 * object is left to UIManager, which listens. Once UIManager has numbered the window's layer,
 * SetPsSortLayer hands that order to the SetPSUISortLayer components below, which shift their
 * particle systems by it.
 */
#include "game/ui/WindowBase.h"

#include <typeinfo>

#include "engine/assets/FieldBinder.h"
#include "engine/core/TypeName.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/UILayer.h"

namespace {

// First active object named `name` at or below `node`, pre-order.
engine::SceneObject* FindActiveNamed(engine::SceneObject* node, const std::string& name) {
    // An inactive node ends the search for its whole subtree, so a match beneath it is not found.
    if (!node || !node->ActiveSelf()) return nullptr;
    if (node->Name() == name) return node;
    for (const auto& child : node->Children()) {
        if (auto* found = FindActiveNamed(child.get(), name)) return found;
    }
    return nullptr;
}

} // namespace

// typeid on the object yields the derived class, the same name UIManager builds from a template
// type. Both sides must agree for lookups and loading to work.
std::string WindowBase::WinName() const { return engine::SimpleTypeName(typeid(*this)); }

engine::Event<WindowBase&> WindowBase::finished;

void WindowBase::FinishWindow() {
    // The status is set before the event because UIManager's handler uses it to decide which
    // windows to destroy.
    winStatus = WindowStatus::End;
    finished.Invoke(*this);
}

void WindowBase::SetPsSortLayer() {
    engine::UILayer* layer = drawLayer.Get();
    if (!layer || !GetGameObject()) return;
    for (auto* sorter : GetGameObject()->GetComponentsInChildren<SetPSUISortLayer>()) {
        if (sorter->Enabled()) sorter->SetSortLayer(layer->sortingOrder);
    }
}

void WindowBase::PlayAnim() {
    if (windowAnimType != GUIAnimType::OutBack) return;
    engine::SceneObject* target = mainRoot.Get();
    engine::TweenAnimation* anim = tweenAnimation.Get();
    if (!target || !anim) return;
    // The relative tween adds its end value to the current scale, so starting from 0 it ends at 0
    // + 1 = 1. Starting from 1 it would end at 2.
    target->GetTransform().SetLocalScale({0, 0, 0});
    anim->DOKill();
    anim->animationType = engine::TweenAnimationType::Scale;
    anim->ease = engine::Ease::OutBack;
    anim->duration = 0.4f;
    anim->isRelative = true;
    anim->endValue = {1, 1, 1};
    anim->CreateTween();
    anim->DORestart(true);
}

void WindowBase::HideWindow() {
    // A second call leaves the window as it is.
    if (winStatus == WindowStatus::Hide) return;
    winStatus = WindowStatus::Hide;
    GetGameObject()->SetActive(false);
}

// Activating the object runs OnEnable, so the opening animation plays again when a hidden window
// returns.
void WindowBase::RestoreWindow() { GetGameObject()->SetActive(true); }

void WindowBase::ScaleWindow(float scale) {
    if (engine::SceneObject* target = mainRoot.Get()) target->GetTransform().SetLocalScale({scale, scale, scale});
}

void WindowBase::Fields(engine::FieldBinder& b) {
    b("mainRoot", mainRoot);
    b("maskLayer", maskLayer);
    b("windowAnimType", windowAnimType);
    b("drawLayer", drawLayer);
    b("graphicHitTester", graphicHitTester);
}

void WindowBase::Awake() {
    engine::SceneObject* self = GetGameObject();
    if (!mainRoot) mainRoot = engine::Handle<engine::SceneObject>(FindActiveNamed(self, "mainRoot"));
    if (!maskLayer) maskLayer = engine::Handle<engine::SceneObject>(FindActiveNamed(self, "maskLayer"));
    if (windowAnimType != GUIAnimType::None && mainRoot) {
        auto* anim = mainRoot->AddComponent<engine::TweenAnimation>();
        // The tween is kept after it completes and does not start by itself, because PlayAnim
        // restarts it on each activation.
        anim->autoKill = false;
        anim->autoPlay = false;
        anim->target = mainRoot;
        tweenAnimation = engine::Handle<engine::TweenAnimation>(anim);
    }
    // One already on the object is taken rather than doubled.
    if (!drawLayer) {
        auto* layer = self->GetComponent<engine::UILayer>();
        drawLayer = engine::Handle<engine::UILayer>(layer ? layer : self->AddComponent<engine::UILayer>());
    }
    // The engine's hit-tester has no facing or blocking options: it already
    // tests only the layer's own graphics.
    if (!graphicHitTester) {
        auto* tester = self->GetComponent<engine::HitTester>();
        graphicHitTester = engine::Handle<engine::HitTester>(tester ? tester : self->AddComponent<engine::HitTester>());
    }
    // Runs after the nodes, layer and hit tester are resolved, so a derived window can use them
    // here.
    OnAwake();
    _awakeCalled = true;
}

void WindowBase::OnEnable() {
    CloseTipsItem();
    winStatus = WindowStatus::Start;
    winStatus = WindowStatus::Active;
    DoEnable();
    if (windowAnimType != GUIAnimType::None) PlayAnim();
    _enableCalled = true;
}

void WindowBase::Start() { OnStart(); }

void WindowBase::OnDisable() { DoDisable(); }

void WindowBase::OnDestroy() { winStatus = WindowStatus::Destroyed; }

// Places every particle system below this object relative to the window's order. A system's own
// order is recorded the first time it is seen and reused later, so repeated calls do not add up:
// own order 2 and offSet 1 give 23 in a window at 20, and 33 once that window moves to 30.
void SetPSUISortLayer::SetSortLayer(int sort) {
    ps.clear();
    if (!GetGameObject()) return;
    for (engine::ParticleSystem* system : GetGameObject()->GetComponentsInChildren<engine::ParticleSystem>()) {
        ps.emplace_back(system);
        Renderer* known = nullptr;
        for (auto& r : seen) {
            if (r.system.Get() == system) known = &r;
        }
        // Must be recorded before SetSortingOrder below overwrites the system's own order.
        if (!known)
            known =
                &seen.emplace_back(Renderer{engine::Handle<engine::ParticleSystem>(system), system->SortingOrder()});
        system->SetSortingOrder(sort + known->baseOrder + offSet);
    }
}

void SetPSUISortLayer::Fields(engine::FieldBinder& b) { b("offSet", offSet); }
