#include "game/common/runtime/TimerManager.h"

#include <exception>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/common/utils/DateTimeUtils.h"

namespace KestinCommon {

TimerManager* TimerManager::Live() {
    TimerManager* manager = _instance.Get();
    engine::Engine* engine = engine::Engine::Current();
    // One marked for destruction would take the timers given to it along.
    if (!manager || manager->IsDestroying() || !engine || manager->GetScene() != &engine->GetScene()) return nullptr;
    return manager;
}

TimerManager& TimerManager::Instance() {
    if (TimerManager* live = Live()) return *live;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("TimerManager needs a running engine");
    engine::Scene& scene = engine->GetScene();
    engine::SceneObject* object = scene.CreateObject("[TimerManager]");
    scene.DontDestroyOnLoad(object);
    TimerManager* manager = object->AddComponent<TimerManager>();
    _instance = engine::Handle<TimerManager>(manager);
    return *manager;
}

void TimerManager::AddTimer(const std::shared_ptr<Timer>& timer) {
    timer->owner = engine::Handle<TimerManager>(this);
    _currentList.push_back(timer);
}

void TimerManager::KillTimer(Timer& timer) {
    // Queued first, so a throwing state callback cannot keep it registered.
    _pendingDelete.push_back(timer.shared_from_this());
    timer.SetCurrentState(Timer::State::Killed);
}

void TimerManager::KillTimerByLayer(const Timer::LayerName& layer) {
    // Kill callbacks may create or kill timers.
    std::vector<std::shared_ptr<Timer>> snapshot = _currentList;
    engine::LifeTokenPtr self = Token();
    for (const auto& timer : snapshot) {
        if (timer->Layer() == layer) KillTimer(*timer);
        if (!self->alive) return;
    }
}

std::string TimerManager::ToString() const {
    std::string text;
    for (std::size_t i = 0; i < _currentList.size(); ++i) {
        if (i > 0) text += '\n';
        text += _currentList[i]->ToString();
    }
    return text;
}

void TimerManager::Awake() {
    engine::Engine* engine = engine::Engine::Current();
    // Only the engine that owns this scene is sure to outlive it.
    if (!engine || &engine->GetScene() != GetScene()) return;
    // One placed in the scene is the scheduler; none is made on demand then.
    if (!Live()) _instance = engine::Handle<TimerManager>(this);
    focusSubscription = engine->focusChanged.Connect([this](bool focused) { OnFocusChanged(focused); });
}

void TimerManager::Update() {
    const float dt = engine::Time::DeltaTime();
    engine::LifeTokenPtr self = Token();
    // Timers created during the pass are appended and wait for the next frame;
    // removal only happens in LateUpdate, so indices stay put.
    const std::size_t count = _currentList.size();
    for (std::size_t i = 0; i < count && i < _currentList.size(); ++i) {
        std::shared_ptr<Timer> timer = _currentList[i];
        GuardedTick(*timer, dt);
        if (!self->alive) return; // a callback destroyed the scheduler
    }
}

void TimerManager::GuardedTick(Timer& timer, float dt) {
    // One throwing callback must not stop the timers after it, frame after frame.
    try {
        timer.Tick(dt);
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    } catch (...) {
        engine::Log::Exception(std::string_view("unknown exception in a timer callback"));
    }
}

void TimerManager::LateUpdate() { RemovePending(); }

void TimerManager::RemovePending() {
    if (_pendingDelete.empty()) return;
    // Kept alive until the lists are consistent again: a dying timer's
    // callbacks may capture things whose destructors create timers.
    std::vector<std::shared_ptr<Timer>> doomed = std::exchange(_pendingDelete, {});
    std::unordered_set<const Timer*> gone;
    for (const auto& timer : doomed) gone.insert(timer.get());
    std::erase_if(_currentList, [&gone](const std::shared_ptr<Timer>& timer) { return gone.count(timer.get()) > 0; });
}

void TimerManager::OnFocusChanged(bool focused) {
    if (!focused) {
        _leaveFocusTimestamp = DateTimeUtils::NowDateTimestampInSec();
        return;
    }
    // Without a recorded loss there is no absence to credit.
    if (_leaveFocusTimestamp <= 0) return;
    double away = DateTimeUtils::NowDateTimestampInSec() - _leaveFocusTimestamp;
    _leaveFocusTimestamp = 0;
    // A clock set back must not take time away from the timers.
    _sleepDuration = away > 0 ? static_cast<float>(away) : 0.0f;

    std::vector<std::shared_ptr<Timer>> sleepers;
    for (const auto& timer : _currentList) {
        if (timer->IsCountSleepTime()) sleepers.push_back(timer);
    }
    engine::LifeTokenPtr self = Token();
    for (const auto& timer : sleepers) {
        // Guarded here too: nothing above the focus event catches.
        GuardedTick(*timer, _sleepDuration);
        if (!self->alive) return;
    }
}

void TimerManager::OnDestroy() {
    focusSubscription.Disconnect();
    if (_instance.Get() == this) _instance.Reset();
    // Its timers are never ticked again; let them go once the lists are empty.
    auto released = std::exchange(_currentList, {});
    auto pending = std::exchange(_pendingDelete, {});
}

} // namespace KestinCommon
