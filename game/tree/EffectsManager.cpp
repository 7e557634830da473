#include "game/tree/EffectsManager.h"

#include <exception>
#include <memory>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Template.h"
#include "engine/async/Awaiters.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweener.h"
#include "game/common/runtime/SceneObjectPool.h"
#include "game/tree/EffectsPool.h"

namespace {

// Coins fly in front of the panels they pass.
constexpr float kFlyDepth = 200;
constexpr float kClickBurstSeconds = 5;

// From the effects' pool, so that taps and rewards make no new objects once
// each kind has been shown.
engine::SceneObject* Take(const std::shared_ptr<const engine::TemplateAsset>& asset, engine::SceneObject* parent) {
    if (!asset || !engine::Engine::Current()) return nullptr;
    return EffectsPool::Instance().Get(asset, parent);
}

void ParkIfAlive(const engine::Handle<engine::SceneObject>& handle) {
    if (engine::SceneObject* object = handle.Get()) EffectsPool::Release(object);
}

} // namespace

EffectsManager* EffectsManager::Instance = nullptr;

EffectsManager::~EffectsManager() {
    if (Instance == this) Instance = nullptr;
}

void EffectsManager::Fields(engine::FieldBinder& b) {
    b("eff_Rain", eff_Rain);
    b("eff_Click", eff_Click);
    b("eff_ClickTemplate", eff_ClickTemplate);
    b("eff_getMoney", eff_getMoney);
    b("eff_getMoneyTarget", eff_getMoneyTarget);
}

void EffectsManager::Awake() {
    Instance = this;
    if (eff_ClickTemplate.is_object()) clickAsset = engine::TemplateAsset::FromJson(eff_ClickTemplate, "eff_Click");
}

void EffectsManager::PlayRain(float time) { StartRoutine(RainRoutine(time)); }

void EffectsManager::PlayClick() { StartRoutine(ClickRoutine()); }

void EffectsManager::PlayFlyMoney(engine::Vec3 start, std::function<void()> action, float time) {
    StartRoutine(FlyMoneyRoutine(start, std::move(action), time));
}

engine::Task<void> EffectsManager::RainRoutine(float time) {
    engine::SceneObject* rain = eff_Rain.Get();
    if (!rain) co_return;
    rain->SetActive(true);
    engine::Handle<engine::ParticleSystem> particles(rain->GetComponentInChildren<engine::ParticleSystem>(true));
    if (auto* p = particles.Get()) p->Play();
    co_await engine::WaitForSeconds(time);
    // Emission stops; the drops in the air still fall.
    if (auto* p = particles.Get()) p->Stop();
}

engine::Task<void> EffectsManager::ClickRoutine() {
    engine::SceneObject* place = eff_Click.Get();
    if (!place || !clickAsset) co_return;
    engine::SceneObject* parent = place->Parent() ? place->Parent() : GetGameObject();
    engine::Handle<engine::SceneObject> burst(Take(clickAsset, parent));
    if (!burst) co_return;
    // eff_Click marks the spot; the burst takes its local placement.
    const engine::Transform& from = place->GetTransform();
    engine::Transform& to = burst->GetTransform();
    if (from.HasRect()) {
        to.SetAnchors(from.AnchorMin(), from.AnchorMax());
        to.SetPivot(from.Pivot());
        to.SetAnchoredPosition(from.AnchoredPosition());
    } else {
        to.SetLocalPosition(from.LocalPosition());
    }
    burst->SetActive(true);
    co_await engine::WaitForSeconds(kClickBurstSeconds);
    ParkIfAlive(burst);
}

engine::Task<void> EffectsManager::FlyMoneyRoutine(engine::Vec3 start, std::function<void()> action, float time) {
    engine::Handle<engine::SceneObject> coins;
    // Built under this object, so the coins draw in the effects' layer.
    if (eff_getMoney) coins = engine::Handle<engine::SceneObject>(Take(eff_getMoney, GetGameObject()));
    if (!coins) {
        engine::Log::Error("EffectsManager: no coin template to fly; the reward is paid at once");
        if (action) action();
        co_return;
    }
    coins->GetTransform().SetPosition({start.x, start.y, kFlyDepth});
    coins->SetActive(true);
    engine::Vec3 target = coins->GetTransform().Position();
    if (auto* place = eff_getMoneyTarget.Get()) target = place->GetTransform().Position();

    auto pay = std::make_shared<std::function<void()>>(std::move(action));
    // Parked once: after that the coins may already fly for another reward.
    auto parked = std::make_shared<bool>(false);
    auto park = [coins, parked] {
        if (std::exchange(*parked, true)) return;
        ParkIfAlive(coins);
    };
    std::shared_ptr<engine::Tweener> move = engine::Tween::DOMove(coins.Get(), {target.x, target.y, kFlyDepth}, time);
    move->OnComplete([pay, park] {
        // Taken out first: the reward is paid once whatever happens next.
        if (auto run = std::exchange(*pay, nullptr)) run();
        park();
    });

    co_await engine::WaitForSeconds(time);
    // The move falls due in this frame's tween step, after the routines:
    // give it that step before cleaning up, so the reward arrives first.
    if (move->IsActive() && !move->IsComplete()) co_await engine::NextFrame();
    if (move->IsActive() && !move->IsComplete()) move->Kill();
    park();
}
