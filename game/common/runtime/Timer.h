#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Object.h"

// Call-stack capture in EnableCallStack costs a stack walk per timer, so it
// is only compiled into debug builds unless a build asks for it.
#ifndef KESTIN_TIMER_CALLSTACK
#ifdef NDEBUG
#define KESTIN_TIMER_CALLSTACK 0
#else
#define KESTIN_TIMER_CALLSTACK 1
#endif
#endif

namespace engine {
class SceneObject;
}

namespace KestinCommon {

class TimerManager;

// A frame-driven timer: accumulates the scaled frame time while running and
// calls back on progress, repeats, completion and every state change. Always
// owned through std::shared_ptr; the scheduler keeps it until it is killed.
// Main thread only.
class Timer : public std::enable_shared_from_this<Timer> {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    enum class State : std::int32_t { Idle = 0, Running = 1, Killed = 2, Completed = 3 };

    using Action = std::function<void()>;
    using ProgressAction = std::function<void(float)>;
    using Curve = std::function<float(float)>;
    using Predicate = std::function<bool()>;
    using TimerCallback = std::function<void(Timer&)>;
    using StateCallback = std::function<void(State, Timer&)>;
    using LayerName = std::optional<std::string>;

    // Use Create or a factory; the constructor cannot register the timer.
    explicit Timer(PassKey) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // A new Idle timer registered with the scheduler (made on first use).
    // Throws std::logic_error when no engine is running.
    static std::shared_ptr<Timer> Create();

    static std::shared_ptr<Timer> DelayAction(float timeSpan, Action action = nullptr, LayerName layer = std::nullopt,
                                              bool autoStart = true);
    static std::shared_ptr<Timer> DelayActionNextFrame(Action action = nullptr, LayerName layer = std::nullopt,
                                                       bool autoStart = true);
    // Always starts running.
    static std::shared_ptr<Timer> Tween(float timeSpan, ProgressAction progress = nullptr, Curve curve = nullptr,
                                        LayerName layer = std::nullopt);
    // A stopwatch that also counts the time spent out of focus.
    static std::shared_ptr<Timer> Endless(LayerName layer = std::nullopt, bool autoStart = true);
    static std::shared_ptr<Timer> EndlessRepeat(float timeRepeat, Action action = nullptr,
                                                LayerName layer = std::nullopt, bool autoStart = true);
    static std::shared_ptr<Timer> Repeat(float timeSpan, float timeRepeat, Action repeatAction = nullptr,
                                         Action onComplete = nullptr, LayerName layer = std::nullopt,
                                         bool autoStart = true);
    static std::shared_ptr<Timer> UpdateInEveryFrame(TimerCallback action, LayerName layer = std::nullopt,
                                                     bool autoStart = true);
    // Killed on the first tick in which `predication` returns true.
    static std::shared_ptr<Timer> UpdateUntilReturnTrue(Predicate predication, LayerName layer = std::nullopt,
                                                        bool autoStart = true);

    static void KillTimerByLayer(const LayerName& layer);

    // Setters replace what was there; each returns this timer.
    std::shared_ptr<Timer> SetName(std::string name);
    std::shared_ptr<Timer> SetLayer(LayerName layer);
    std::shared_ptr<Timer> SetTimeSpan(float timeSpan);
    std::shared_ptr<Timer> SetTimeRepeat(float timeRepeat);
    std::shared_ptr<Timer> SetIsEndless(bool isEndless);
    std::shared_ptr<Timer> SetIsAutoKill(bool isAutoKill);
    std::shared_ptr<Timer> SetIsCountSleepTime(bool isCountSleepTime);
    std::shared_ptr<Timer> SetOnStateChanged(StateCallback callback);
    std::shared_ptr<Timer> SetOnProgressUpdate(TimerCallback callback);
    std::shared_ptr<Timer> SetOnRepeatChanged(TimerCallback callback);
    std::shared_ptr<Timer> SetOnComplete(TimerCallback callback);
    // The timer is killed on its first running tick once `host` is destroyed
    // or marked for destruction.
    std::shared_ptr<Timer> BindHost(engine::SceneObject* host);

    // Running from any state; elapsed time is kept, so it resumes a pause.
    std::shared_ptr<Timer> Run();
    // Only a running timer pauses.
    std::shared_ptr<Timer> Pause();
    std::shared_ptr<Timer> Reset();
    std::shared_ptr<Timer> Restart();
    // Debug aid: keeps the caller's stack and the local time "HH_mm_ss".
    // Does nothing unless KESTIN_TIMER_CALLSTACK is set.
    void EnableCallStack();

    State CurrentState() const { return _currentState; }
    // Same value: nothing happens. Otherwise notifies, and on Completed runs
    // the completion callback and the auto-kill.
    void SetCurrentState(State value);

    // 0 for an endless timer, 1 once due, else elapsed / span clamped.
    float Progress() const;
    // Moves the elapsed time to span * value (unclamped) and reports progress.
    void SetProgress(float value);

    float TimeLeft() const { return static_cast<float>(_timeSpan - timeElapsed); }
    bool IsRunComplete() const;
    float TimeElapsed() const { return static_cast<float>(timeElapsed); }
    std::int32_t RepeatCount() const { return repeatCount; }
    const LayerName& Layer() const { return layer; }
    bool IsCountSleepTime() const { return isCountSleepTime; }
    const std::string& CreateTime() const { return createTime; }
    const std::string& CallStack() const { return callStack; }

    std::string ToString() const;

private:
    friend class TimerManager;
    friend class TimerExtension;

    template <class F>
    using Shared = std::shared_ptr<const F>;

    void Tick(float dt);
    bool HostGone() const;
    // Awaiters are kept apart from the state callback so neither replaces
    // the other.
    void AddAwaiter(const engine::Completion<State>& completion) { awaiters.push_back(completion); }
    void ResolveAwaiters(State state);
    static TimerCallback WrapAction(Action action);

    bool _hasHost = false;
    engine::Handle<engine::SceneObject> _host;
    std::string _name;
    float _timeSpan = 0;
    bool _isEndless = false;
    bool _isAutoKill = false;
    float _timeRepeat = 0;
    // Held by shared_ptr so a callback may replace itself while it runs.
    Shared<StateCallback> _onStateChanged;
    Shared<TimerCallback> _onProgressUpdate;
    Shared<TimerCallback> _onComplete;
    Shared<TimerCallback> _onRepeatChanged;
    std::string createTime;
    std::string callStack;
    // Summed in double: float sums of frame times drift by whole frames on
    // long timers.
    double timeElapsed = 0;
    std::int32_t repeatCount = 0;
    LayerName layer;
    bool isCountSleepTime = false;
    State _currentState = State::Idle;

    engine::Handle<TimerManager> owner;
    std::vector<engine::Completion<State>> awaiters;
};

} // namespace KestinCommon

template <>
struct engine::EnumNames<KestinCommon::Timer::State> {
    using S = KestinCommon::Timer::State;
    static constexpr std::array<std::pair<std::string_view, S>, 4> entries{
        {{"Idle", S::Idle}, {"Running", S::Running}, {"Killed", S::Killed}, {"Completed", S::Completed}}};
};
