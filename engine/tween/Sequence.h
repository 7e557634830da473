#pragma once
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

// Tweens (and callbacks) placed on one timeline. Append puts a step after
// everything so far, Join runs one with the last step added, Insert places one
// at a time of its own. The sequence owns its steps' timing: each child keeps
// its own playhead, set from the sequence's, and applies its own ease; a child
// is started (its start value read) when the sequence first reaches it.
// Steps are added before the sequence starts; later additions are ignored.
// The sequence's own ease is Linear unless set.
class Sequence : public TweenOf<Sequence> {
public:
    // Made through Tween::Sequence(); public only for make_shared.
    Sequence();

    std::shared_ptr<Sequence> Append(const std::shared_ptr<Tween>& tween);
    std::shared_ptr<Sequence> Join(const std::shared_ptr<Tween>& tween);
    std::shared_ptr<Sequence> Insert(float atSeconds, const std::shared_ptr<Tween>& tween);
    std::shared_ptr<Sequence> AppendInterval(float seconds);
    std::shared_ptr<Sequence> PrependInterval(float seconds);
    // Runs when a forward play passes its time (also when it lands on it).
    std::shared_ptr<Sequence> AppendCallback(TweenCallback callback);
    std::shared_ptr<Sequence> InsertCallback(float atSeconds, TweenCallback callback);

    std::size_t StepCount() const { return steps.size(); }

protected:
    void Apply(double previous, double position, bool forward, bool fire) override;
    bool TargetsAlive() const override;
    void KillChildren(bool fire) override;

private:
    struct Step {
        double start = 0;
        std::shared_ptr<Tween> tween; // null for a callback
        TweenCallback callback;
    };

    bool CanAdd(const std::shared_ptr<Tween>& tween) const;
    bool Contains(const Tween* tween) const;
    void Place(double start, const std::shared_ptr<Tween>& tween);
    void Grow(double end);
    // The sequence's own time inside one loop, after yoyo and ease.
    double LocalAt(double position) const;
    void DriveSteps(double local, bool forward, bool fire);

    std::vector<Step> steps; // kept ordered by start time, ties in insertion order
    double lastStart = 0;
    double lastLocal = -1; // where the steps were last driven to; -1: before everything
};

} // namespace engine
