#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class SceneObject;
struct TemplateAsset;
template <class T>
class Task;
} // namespace engine

// Plays the rain, the tap burst and the coins that fly to the cash display.
class EffectsManager : public engine::Component {
public:
    // Set when created, cleared only when that component is destroyed.
    static EffectsManager* Instance;

    engine::Handle<engine::SceneObject> eff_Rain;
    // Where a tap burst appears (its parent and placement).
    engine::Handle<engine::SceneObject> eff_Click;
    // The burst's object tree, built afresh for every PlayClick.
    nlohmann::ordered_json eff_ClickTemplate;
    engine::Handle<engine::SceneObject> eff_getMoneyTarget;
    // The coin template.
    std::shared_ptr<engine::TemplateAsset> eff_getMoney;

    ~EffectsManager() override;

    // Each starts its own routine on this component; callers never wait.
    void PlayRain(float time);
    void PlayClick();
    // `start` is a world position; `action` runs once, when the coins arrive.
    void PlayFlyMoney(engine::Vec3 start, std::function<void()> action, float time);

    void Awake() override;
    void Fields(engine::FieldBinder& b) override;

private:
    engine::Task<void> RainRoutine(float time);
    engine::Task<void> ClickRoutine();
    engine::Task<void> FlyMoneyRoutine(engine::Vec3 start, std::function<void()> action, float time);

    std::shared_ptr<engine::TemplateAsset> clickAsset;
};
