/*
 * Builds timers, registers them with the TimerManager and advances them step by step. The factory
 * methods only combine setters, so the behaviour sits in Tick, which adds time and reports repeats
 * and progress, and in SetCurrentState, which resolves awaiters and runs the state and completion
 * callbacks. Time advances only in the Running state, so a timer made without autoStart waits for
 * Run. Elapsed time is kept as a double and compared with a small tolerance to absorb float
 * rounding.
 */
#include "game/common/runtime/Timer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/Clock.h"
#include "engine/core/StackTrace.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/TimerExtension.h"
#include "game/common/runtime/TimerManager.h"

namespace KestinCommon {
namespace {

// Frame times reach a timer as floats, so a sum can land a hair short of the
// span it should have reached (50 steps of 1/50 s). Anything this close
// counts as reached.
constexpr double kReachTolerance = 1e-6;

// Whole periods, truncated; an infinite quotient (period 0) saturates.
std::int32_t PeriodCount(double elapsed, double period) {
    // With a period of 0.5, an elapsed 1.6 gives 3.2 and so 3. With a period of 0, an elapsed 0
    // gives NaN and counts as 0, while any positive time gives infinity.
    double q = elapsed / period;
    if (std::isnan(q)) return 0;
    q *= 1 + kReachTolerance;
    // The limits are tested first because casting an out-of-range double to an integer is
    // undefined.
    if (q >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (q <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(q);
}

std::string FormatFloat(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

} // namespace

std::shared_ptr<Timer> Timer::Create() {
    TimerManager& manager = TimerManager::Instance();
    auto timer = std::make_shared<Timer>(PassKey{});
    manager.AddTimer(timer);
    return timer;
}

Timer::TimerCallback Timer::WrapAction(Action action) {
    // Stays empty so that the setters store null; a wrapper around an empty action would look
    // callable and fail when run.
    if (!action) return nullptr;
    return [action = std::move(action)](Timer&) { action(); };
}

std::shared_ptr<Timer> Timer::DelayAction(float timeSpan, Action action, LayerName layer, bool autoStart) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetTimeSpan(timeSpan);
    timer->SetOnComplete(WrapAction(std::move(action)));
    timer->SetIsAutoKill(true);
    if (autoStart) timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::DelayActionNextFrame(Action action, LayerName layer, bool autoStart) {
    // A zero span counts as reached from the start, so the first Tick after Run completes it.
    return DelayAction(0, std::move(action), std::move(layer), autoStart);
}

std::shared_ptr<Timer> Timer::Tween(float timeSpan, ProgressAction progress, Curve curve, LayerName layer) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetTimeSpan(timeSpan);
    if (progress) {
        timer->SetOnProgressUpdate([progress = std::move(progress), curve = std::move(curve)](Timer& t) {
            // The curve only reshapes the value handed out; the timer's own progress stays linear.
            float p = t.Progress();
            progress(curve ? curve(p) : p);
        });
    }
    timer->SetIsAutoKill(true);
    timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::Endless(LayerName layer, bool autoStart) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetIsEndless(true);
    timer->SetIsCountSleepTime(true);
    if (autoStart) timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::EndlessRepeat(float timeRepeat, Action action, LayerName layer, bool autoStart) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetIsEndless(true);
    timer->SetTimeRepeat(timeRepeat);
    timer->SetOnRepeatChanged(WrapAction(std::move(action)));
    if (autoStart) timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::Repeat(float timeSpan, float timeRepeat, Action repeatAction, Action onComplete,
                                     LayerName layer, bool autoStart) {
    // With a span of 1, a period of 0.5 and steps of 0.25, the repeat action runs on the second
    // and fourth Tick and onComplete on the fifth.
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetTimeSpan(timeSpan);
    timer->SetTimeRepeat(timeRepeat);
    timer->SetOnRepeatChanged(WrapAction(std::move(repeatAction)));
    timer->SetOnComplete(WrapAction(std::move(onComplete)));
    timer->SetIsAutoKill(true);
    if (autoStart) timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::UpdateInEveryFrame(TimerCallback action, LayerName layer, bool autoStart) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetIsEndless(true);
    timer->SetOnProgressUpdate(std::move(action));
    if (autoStart) timer->Run();
    return timer;
}

std::shared_ptr<Timer> Timer::UpdateUntilReturnTrue(Predicate predication, LayerName layer, bool autoStart) {
    auto timer = Create();
    timer->SetLayer(std::move(layer));
    timer->SetIsEndless(true);
    timer->SetIsAutoKill(true);
    if (predication) {
        timer->SetOnProgressUpdate([predication = std::move(predication)](Timer& t) {
            // An endless timer never completes in Tick, so auto-kill would not end it; the kill
            // has to come from here.
            if (predication()) TimerExtension::TryKill(&t);
        });
    }
    if (autoStart) timer->Run();
    return timer;
}

void Timer::KillTimerByLayer(const LayerName& layer) {
    // Nothing is registered anywhere while no scheduler lives.
    if (TimerManager* manager = TimerManager::Live()) manager->KillTimerByLayer(layer);
}

// ---- setters ------------------------------------------------------------------

std::shared_ptr<Timer> Timer::SetName(std::string name) {
    _name = std::move(name);
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetLayer(LayerName value) {
    layer = std::move(value);
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetTimeSpan(float timeSpan) {
    _timeSpan = timeSpan;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetTimeRepeat(float timeRepeat) {
    _timeRepeat = timeRepeat;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetIsEndless(bool isEndless) {
    _isEndless = isEndless;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetIsAutoKill(bool isAutoKill) {
    _isAutoKill = isAutoKill;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetIsCountSleepTime(bool value) {
    isCountSleepTime = value;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetOnStateChanged(StateCallback callback) {
    // Held by shared pointer so that the caller can keep a copy while it runs: a callback that
    // replaces itself does not destroy the function being executed. The other callback setters do
    // the same.
    _onStateChanged = callback ? std::make_shared<const StateCallback>(std::move(callback)) : nullptr;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetOnProgressUpdate(TimerCallback callback) {
    _onProgressUpdate = callback ? std::make_shared<const TimerCallback>(std::move(callback)) : nullptr;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetOnRepeatChanged(TimerCallback callback) {
    _onRepeatChanged = callback ? std::make_shared<const TimerCallback>(std::move(callback)) : nullptr;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::SetOnComplete(TimerCallback callback) {
    _onComplete = callback ? std::make_shared<const TimerCallback>(std::move(callback)) : nullptr;
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::BindHost(engine::SceneObject* host) {
    _host = engine::Handle<engine::SceneObject>(host);
    // Needed beside the handle because HostGone reads a null host as gone; without the flag, a
    // timer never bound to a host would be killed on its first running Tick.
    _hasHost = true;
    return shared_from_this();
}

// ---- control ------------------------------------------------------------------

std::shared_ptr<Timer> Timer::Run() {
    SetCurrentState(State::Running);
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::Pause() {
    // Elapsed time and repeat count are kept, so a later Run continues from here.
    if (_currentState == State::Running) SetCurrentState(State::Idle);
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::Reset() {
    // Cleared before the state change, so a state callback already sees the timer at zero.
    timeElapsed = 0;
    repeatCount = 0;
    SetCurrentState(State::Idle);
    return shared_from_this();
}

std::shared_ptr<Timer> Timer::Restart() {
    // Passing through Idle matters: SetCurrentState ignores an unchanged state, so a running timer
    // would otherwise report nothing.
    Reset();
    return Run();
}

void Timer::EnableCallStack() {
#if KESTIN_TIMER_CALLSTACK
    callStack = engine::CaptureStackTrace(1); // from the caller of EnableCallStack
    // Ticks are reduced to the second of the local day; second 3725 is written as 01_02_05.
    std::int64_t secondOfDay = engine::Clock::LocalTicks() % engine::Clock::TicksPerDay / engine::Clock::TicksPerSecond;
    char text[16];
    std::snprintf(text, sizeof text, "%02d_%02d_%02d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    createTime = text;
#endif
}

void Timer::SetCurrentState(State value) {
    if (value == _currentState) return;
    // A callback may drop the last outside reference to this timer.
    auto self = shared_from_this();
    _currentState = value;
    // Awaiters hear only of an end, killed or completed, and before either callback runs.
    if (value == State::Killed || value == State::Completed) ResolveAwaiters(value);
    // The local copy keeps the function alive if the callback replaces it.
    if (auto callback = _onStateChanged) (*callback)(value, *this);
    // Reads the field again, not the argument: a state callback that restarted or killed the timer
    // thereby cancels completion and auto-kill.
    if (_currentState != State::Completed) return;
    if (auto callback = _onComplete) (*callback)(*this);
    if (_isAutoKill) TimerExtension::TryKill(this);
}

void Timer::ResolveAwaiters(State state) {
    if (awaiters.empty()) return;
    // Taken out first, so an awaiter added while results are delivered lands in a fresh list and
    // does not disturb this loop.
    auto waiting = std::move(awaiters);
    awaiters.clear();
    for (auto& completion : waiting) completion.SetResult(state);
}

bool Timer::IsRunComplete() const {
    if (_isEndless) return false;
    // The tolerance scales with the span: for 1 s the threshold is 0.999999, which fifty float
    // steps of 0.02 reach at about 0.99999998. The absolute value keeps the threshold below the
    // span for negative spans too.
    return timeElapsed >= _timeSpan - std::abs(static_cast<double>(_timeSpan)) * kReachTolerance;
}

float Timer::Progress() const {
    if (_isEndless) return 0;
    // Also covers a zero span, whose quotient would be 0/0.
    if (IsRunComplete()) return 1;
    return static_cast<float>(std::clamp(timeElapsed / _timeSpan, 0.0, 1.0));
}

void Timer::SetProgress(float value) {
    auto self = shared_from_this();
    // The value is not clamped: 1.5 on a span of 2 sets 3 s, and Progress then reports 1. State
    // and repeat count stay as they are until the next running Tick.
    timeElapsed = static_cast<double>(_timeSpan) * value;
    if (auto callback = _onProgressUpdate) (*callback)(*this);
}

std::string Timer::ToString() const {
    std::string text = createTime;
    text += ' ';
    text += _name;
    text += ' ';
    text += layer.value_or(std::string());
    text += ' ';
    text += engine::EnumToName(_currentState);
    text += ' ';
    text += FormatFloat(Progress());
    return text;
}

// ---- tick -----------------------------------------------------------------------

bool Timer::HostGone() const {
    engine::SceneObject* host = _host.Get();
    // A host already being destroyed counts as gone even while its handle still resolves.
    return !host || host->IsDestroying();
}

void Timer::Tick(float dt) {
    if (_currentState != State::Running) return;
    if (_hasHost && HostGone()) {
        // The host's end is a kill, not a completion, and no progress is reported for this step.
        TimerExtension::TryKill(this);
        return;
    }
    // Tested before time is added, so the step that reaches the span reports progress 1 and the
    // following one completes.
    if (IsRunComplete()) {
        // The elapsed time stays where it reached the span.
        SetCurrentState(State::Completed);
    } else {
        timeElapsed += dt;
        std::int32_t count = PeriodCount(timeElapsed, _timeRepeat);
        // A long step that crosses several periods calls back once; repeatCount tells how many
        // have passed.
        if (count != repeatCount) {
            repeatCount = count;
            if (auto callback = _onRepeatChanged) (*callback)(*this);
        }
    }
    // Reached on the completing step as well, after the state and completion callbacks.
    if (auto callback = _onProgressUpdate) (*callback)(*this);
}

} // namespace KestinCommon
