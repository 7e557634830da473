#pragma once
#include <functional>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/AnimationCurve.h"

namespace KestinCommon {

// Moves a progress in [0, 1] toward a target at 1 / Duration a second (scaled
// time) and reports every change to OnProgressUpdate, where the listener
// components on the same object map it onto a property. Values are authored.
class ProgressiveUpdater : public engine::Component {
public:
    // Applied when it wakes if above 0, and on disable with ResetWhenDisabled.
    float InitProgressValue = 0;
    // Seconds for a full run; 0 or less jumps straight to the target.
    float Duration = 1;
    bool TriggerWhenEnabled = false;
    bool ResetWhenDisabled = false;

    engine::Event<float> OnProgressUpdate;
    // Called once when the target is reached, then cleared.
    std::function<void()> OnComplete;
    // While it returns true the progress stands still.
    std::function<bool()> IsPause;

    float Progress() const { return _progress; }
    // Sets (clamped to [0, 1]) and reports.
    void SetProgress(float value);
    float TargetProgress() const { return _targetProgress; }
    // Only stores (clamped to [0, 1]); the movement starts next frame.
    void SetTargetProgress(float value);
    bool IsComplete() const;

    // 0 toward 1; 1 toward 0; each reports at once.
    void Trigger();
    void ReverseTrigger();
    // Reverses the run, jumping to the end of the run it reverses.
    void Toggle();
    void InitProgress(float p);

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Report();

    float _progress = 0;
    float _targetProgress = 0;
};

// A linear curve from 0 at 0 to 1 at 1: what a listener maps through until
// one is authored.
engine::AnimationCurve LinearCurve();

// Base of the components that follow the ProgressiveUpdater of their own
// object (one is added when there is none).
class ProgressiveUpdaterListener : public engine::Component {
public:
    void Awake() override;

    ProgressiveUpdater* Updater() const { return updater.Get(); }
    // Maps the progress onto the property.
    virtual void Apply(float progress) = 0;

private:
    engine::Handle<ProgressiveUpdater> updater;
};

} // namespace KestinCommon
