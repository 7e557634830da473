#include "game/ui/GuideManager.h"

#include <string_view>
#include <utility>

#include "engine/async/Awaiters.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/UILayer.h"
#include "game/core/PlayerMananger.h"

bool GuideManager::guiding = false;

namespace {

// Far outside any screen, so the hand is out of sight while the mask waits.
constexpr engine::Vec2 offScreen{-999999, -999999};

std::string_view StepName(GuideState s) {
    switch (s) {
    case GuideState::none: return "none";
    case GuideState::checkday: return "checkday";
    case GuideState::clickTree: return "clickTree";
    case GuideState::getMoney: return "getMoney";
    case GuideState::uplevelTree: return "uplevelTree";
    case GuideState::clickCashOut: return "clickCashOut";
    case GuideState::clickPCard: return "clickPCard";
    case GuideState::redeem: return "redeem";
    case GuideState::end: return "end";
    case GuideState::complete: return "complete";
    }
    return "";
}

} // namespace

GuideState GuideManager::state() const { return PlayerMananger::Instance().playerData().guideState; }

void GuideManager::Init(engine::UILayer* overlay) {
    guiding = false;
    begun = false;
    lifted = false;
    layerAdded = hitTesterAdded = false;
    liftLayer = {};
    liftHitTester = {};
    currTarget = {};
    beginAction = nullptr;
    closeAction = nullptr;
    ++begins;
    guideHandle = engine::Handle<engine::UILayer>(overlay);
    engine::SceneObject* go = overlay ? overlay->GetGameObject() : nullptr;
    engine::SceneObject* bg = go ? go->Find("bg") : nullptr;
    maskBg = engine::Handle<engine::Image>(bg ? bg->GetComponent<engine::Image>() : nullptr);
    infoTextParent = engine::Handle<engine::SceneObject>(go ? go->Find("handle/info") : nullptr);
    handle = engine::Handle<engine::SceneObject>(go ? go->Find("handle") : nullptr);
    if (go) go->SetActive(false);
    doGuideDic.clear();
    doGuideDic[GuideState::none] = nullptr;
}

void GuideManager::AddAcition(GuideState guideState, Action action) { doGuideDic[guideState] = std::move(action); }

void GuideManager::DoGuide(GuideState guideState) {
    auto it = doGuideDic.find(guideState);
    if (it == doGuideDic.end()) return;
    // A copy: the action may register the next step's action.
    if (Action action = it->second) action();
    if (engine::SceneObject* info = infoTextParent.Get()) {
        for (const auto& child : info->Children()) child->SetActive(child->Name() == StepName(guideState));
    }
}

void GuideManager::Save(GuideState guideState) {
    PlayerMananger::Instance().playerData().guideState = guideState;
    PlayerMananger::Instance().Save();
}

void GuideManager::LiftTarget(engine::SceneObject* target) {
    auto* layer = target->GetComponent<engine::UILayer>();
    layerAdded = layer == nullptr;
    if (layerAdded) {
        layer = target->AddComponent<engine::UILayer>();
    } else {
        savedSortingOrder = layer->sortingOrder;
        savedOverrideSorting = layer->overrideSorting;
    }
    layer->overrideSorting = true;
    layer->sortingOrder = (guideHandle ? guideHandle->sortingOrder : 0) + 1;
    liftLayer = engine::Handle<engine::UILayer>(layer);

    auto* hitTester = target->GetComponent<engine::HitTester>();
    hitTesterAdded = hitTester == nullptr;
    if (hitTesterAdded) hitTester = target->AddComponent<engine::HitTester>();
    liftHitTester = engine::Handle<engine::HitTester>(hitTester);
    lifted = true;
}

void GuideManager::RestoreTarget() {
    if (!lifted) return;
    lifted = false;
    // Removed at once, so the control's next click already sees its old layer.
    engine::Scene* scene = currTarget ? currTarget->GetScene() : nullptr;
    if (engine::UILayer* layer = liftLayer.Get()) {
        if (layerAdded) {
            if (scene) scene->DestroyImmediate(layer);
        } else {
            layer->sortingOrder = savedSortingOrder;
            layer->overrideSorting = savedOverrideSorting;
        }
    }
    if (engine::HitTester* hitTester = liftHitTester.Get(); hitTester && hitTesterAdded && scene) {
        scene->DestroyImmediate(hitTester);
    }
    liftLayer = {};
    liftHitTester = {};
}

void GuideManager::Begin(engine::SceneObject* target, engine::Vec2 offset, Action action) {
    beginAction = std::move(action);
    guiding = true;
    begun = true;
    const int beginId = ++begins;
    RestoreTarget();
    currTarget = engine::Handle<engine::SceneObject>(target);
    if (target) LiftTarget(target);

    engine::UILayer* overlay = guideHandle.Get();
    if (!overlay) {
        engine::Log::Error("GuideManager.Begin before Init: no overlay to show");
        return;
    }
    overlay->GetGameObject()->SetActive(true);
    // Clear but already catching taps.
    if (engine::Image* mask = maskBg.Get()) mask->SetColor({1, 1, 1, 1.0f / 255});
    if (engine::SceneObject* hand = handle.Get()) {
        hand->SetParent(overlay->GetGameObject(), false);
        hand->GetTransform().SetAnchoredPosition(offScreen);
    }
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    // Owned by the overlay, so the wait ends with it.
    engine->StartRoutine(PointHand(beginId, currTarget, offset), overlay);
}

engine::Task<void> GuideManager::PointHand(int beginId, engine::Handle<engine::SceneObject> target,
                                           engine::Vec2 offset) {
    co_await engine::WaitForSeconds(0.5);
    // A later Begin has moved the light, or Close took the overlay down: this
    // wait no longer owns the hand.
    if (beginId != begins || !guiding) co_return;
    if (engine::Image* mask = maskBg.Get()) mask->SetColor({1, 1, 1, 120.0f / 255});
    engine::SceneObject* hand = handle.Get();
    if (hand && target) {
        hand->SetActive(true);
        hand->SetParent(target.Get(), false);
        hand->GetTransform().SetAnchoredPosition(offset);
    }
    if (Action action = beginAction) action();
}

void GuideManager::Close(Action action) {
    // Nothing was ever lit: there is no overlay up to take down.
    if (!begun) return;
    closeAction = std::move(action);
    guiding = false;
    ++begins;
    RestoreTarget();
    if (engine::UILayer* overlay = guideHandle.Get()) {
        if (engine::SceneObject* hand = handle.Get()) hand->SetParent(overlay->GetGameObject(), false);
        overlay->GetGameObject()->SetActive(false);
    }
    if (Action run = closeAction) run();
}
