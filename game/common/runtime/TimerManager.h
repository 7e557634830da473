#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/common/runtime/Timer.h"

namespace engine {
class Engine;
}

namespace KestinCommon {

// Drives every timer: ticks them once per frame with the scaled frame time
// and drops the killed ones in LateUpdate. Lives on its own persistent scene
// object "[TimerManager]", made on first use. On focus regain it credits the
// time spent away to the timers that count sleep time. A callback that throws
// is logged and the other timers still tick.
class TimerManager : public engine::Component {
public:
    // The live scheduler of the running engine's scene, made when there is
    // none (also after the previous one was destroyed). Throws
    // std::logic_error when no engine is running.
    static TimerManager& Instance();

    // Sets the timer Killed and queues it for removal at the end of the frame.
    void KillTimer(Timer& timer);
    // Ordinal match; a null layer matches the timers that have none.
    void KillTimerByLayer(const Timer::LayerName& layer);

    const std::vector<std::shared_ptr<Timer>>& GetCurrentList() const { return _currentList; }
    // One timer per line.
    std::string ToString() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    friend class Timer;

    // The live scheduler of the running engine's scene, or null.
    static TimerManager* Live();
    void AddTimer(const std::shared_ptr<Timer>& timer);
    static void GuardedTick(Timer& timer, float dt);
    void OnFocusChanged(bool focused);
    void RemovePending();

    std::vector<std::shared_ptr<Timer>> _currentList;
    std::vector<std::shared_ptr<Timer>> _pendingDelete;
    double _leaveFocusTimestamp = 0;
    float _sleepDuration = 0;
    static inline engine::Handle<TimerManager> _instance;

    engine::Connection focusSubscription;
};

} // namespace KestinCommon
