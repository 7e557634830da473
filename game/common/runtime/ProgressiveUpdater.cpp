/*
 * Drives a clamped progress value toward a target a step per frame and passes it to subscribers.
 * The setters and triggers change the two stored values, Update closes the gap between them, and
 * Report announces the result and fires the one-shot OnComplete. Listener components find or add
 * the updater on their own object when they wake, then follow its reports.
 */
#include "game/common/runtime/ProgressiveUpdater.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

namespace {

// std::clamp lets NaN through, and a NaN progress would never equal its target, so Update would
// never settle; it becomes 0 instead.
float Unit(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

} // namespace

engine::AnimationCurve LinearCurve() { return engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}); }

void ProgressiveUpdater::Fields(engine::FieldBinder& b) {
    b("InitProgressValue", InitProgressValue);
    b("Duration", Duration);
    b("TriggerWhenEnabled", TriggerWhenEnabled);
    b("ResetWhenDisabled", ResetWhenDisabled);
}

void ProgressiveUpdater::SetProgress(float value) {
    _progress = Unit(value);
    Report();
}

void ProgressiveUpdater::SetTargetProgress(float value) { _targetProgress = Unit(value); }

// The tolerance means a progress of 0.9995 already counts as complete for a target of 1, so
// OnComplete may fire a frame before Update lands on the exact value.
bool ProgressiveUpdater::IsComplete() const { return std::fabs(_progress - _targetProgress) < 0.001f; }

void ProgressiveUpdater::Trigger() {
    _progress = 0;
    _targetProgress = 1;
    Report();
}

void ProgressiveUpdater::ReverseTrigger() {
    _progress = 1;
    _targetProgress = 0;
    Report();
}

void ProgressiveUpdater::Toggle() {
    // Just an exact 0 starts upward; a progress of 0.4 jumps to 1 and runs down from there.
    if (_progress != 0) {
        _progress = 1;
        _targetProgress = 0;
    } else {
        _progress = 0;
        _targetProgress = 1;
    }
    Report();
}

void ProgressiveUpdater::InitProgress(float p) {
    _progress = Unit(p);
    // With the target equal to the progress Update stays idle, and the report below counts as
    // complete, so a waiting OnComplete fires.
    _targetProgress = _progress;
    Report();
}

void ProgressiveUpdater::Report() {
    OnProgressUpdate.Invoke(_progress);
    if (IsComplete() && OnComplete) {
        // Cleared first: the callback may set the next one.
        auto complete = std::exchange(OnComplete, nullptr);
        complete();
    }
}

void ProgressiveUpdater::Awake() {
    if (InitProgressValue > 0) InitProgress(InitProgressValue);
}

void ProgressiveUpdater::OnEnable() {
    if (TriggerWhenEnabled) Trigger();
}

void ProgressiveUpdater::OnDisable() {
    if (ResetWhenDisabled) InitProgress(InitProgressValue);
}

// Reports again because listeners may have subscribed after Awake or OnEnable sent its value.
void ProgressiveUpdater::Start() { Report(); }

void ProgressiveUpdater::Update() {
    if (IsPause && IsPause()) return;
    // Compared exactly, not through IsComplete, so the run goes on until it lands on the target
    // itself.
    if (_progress == _targetProgress) return;
    // A run of no length (or a negative one) would divide by zero: arrive.
    const float step = Duration > 0 ? engine::Time::DeltaTime() / Duration : 1.0f;
    if (Duration <= 0) {
        _progress = _targetProgress;
    } else if (_progress < _targetProgress) {
        // With Duration 2 and a frame of 0.5 seconds the step is 0.25, so 0.9 would reach 1.15 and
        // is held at 1.
        _progress = std::min(_progress + step, _targetProgress);
    } else {
        _progress = std::max(_progress - step, _targetProgress);
    }
    Report();
}

void ProgressiveUpdater::OnDestroy() {
    IsPause = nullptr;
    OnProgressUpdate.Clear();
    OnComplete = nullptr;
}

void ProgressiveUpdaterListener::Awake() {
    engine::SceneObject* object = GetGameObject();
    ProgressiveUpdater* found = object->GetComponent<ProgressiveUpdater>();
    if (!found) found = object->AddComponent<ProgressiveUpdater>();
    // Held as a handle, since the updater can be destroyed before this listener.
    updater = engine::Handle<ProgressiveUpdater>(found);
    Listen(found->OnProgressUpdate, [this](float p) { Apply(p); });
}

} // namespace KestinCommon
