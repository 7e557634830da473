/*
 * Builds a timeline of child tweens and callbacks and replays it by setting each child's playhead.
 * The building calls ask CanAdd first, then keep the steps in start order and lengthen the
 * one-loop duration as needed. While playing, the base class's MoveTo calls Apply, which gets a
 * time inside the loop from LocalAt and hands it to DriveSteps. lastLocal carries the previous
 * drive time between calls and decides the children's direction and which callbacks have been
 * passed.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

// The base default is OutQuad, which would bend the whole timeline on top of each child's own
// ease.
Sequence::Sequence() { ease = Ease::Linear; }

std::shared_ptr<Sequence> Tween::Sequence() {
    auto sequence = std::make_shared<engine::Sequence>();
    Register(sequence);
    return sequence;
}

bool Sequence::Contains(const Tween* tween) const {
    for (const auto& step : steps) {
        if (!step.tween) continue;
        if (step.tween.get() == tween) return true;
        if (auto* inner = dynamic_cast<const Sequence*>(step.tween.get()); inner && inner->Contains(tween)) return true;
    }
    return false;
}

bool Sequence::CanAdd(const std::shared_ptr<Tween>& tween) const {
    if (killed) return false;
    if (nested) {
        Log::Warning("A step was added to a sequence that is inside another; it is ignored");
        return false;
    }
    // Rewinding clears the run flag but not the startup flag, so a sequence that has played once
    // stays closed.
    if (StartupDone() || RunStarted()) {
        Log::Warning("A step was added to a sequence that has already started; it is ignored");
        return false;
    }
    if (!tween) return true; // intervals and callbacks
    const char* problem = nullptr;
    if (tween.get() == this) problem = "a sequence cannot contain itself";
    else if (tween->killed) problem = "the tween was killed";
    else if (tween->nested) problem = "the tween is already in a sequence";
    else if (tween->StartupDone() || tween->RunStarted()) problem = "the tween has already started";
    else if (auto* inner = dynamic_cast<const Sequence*>(tween.get()); inner && inner->Contains(this))
        problem = "the sequence is inside that tween";
    if (problem) {
        Log::Warning(std::string("A tween could not be added to a sequence: ") + problem);
        return false;
    }
    return true;
}

void Sequence::Grow(double end) {
    if (end > LoopDuration()) SetDuration(end);
}

// The child's delay and loops are read once, here; changing them later does not move the
// sequence's end. A 1 s tween with a 0.5 s delay appended to an empty sequence makes it 1.5 s
// long, and the next Append starts at 1.5.
void Sequence::Place(double start, const std::shared_ptr<Tween>& tween) {
    tween->nested = true;
    tween->playing = false;
    if (tween->loops < 0) {
        Log::Warning("A tween that loops for ever was added to a sequence; it plays once there");
        tween->loops = 1;
    }
    start = std::max(0.0, start);
    auto at = std::upper_bound(steps.begin(), steps.end(), start,
                               [](double value, const Step& step) { return value < step.start; });
    steps.insert(at, Step{start, tween, nullptr});
    lastStart = start;
    Grow(start + tween->delay + tween->FullDuration());
}

std::shared_ptr<Sequence> Sequence::Append(const std::shared_ptr<Tween>& tween) {
    if (tween && CanAdd(tween)) Place(LoopDuration(), tween);
    return Me();
}

std::shared_ptr<Sequence> Sequence::Join(const std::shared_ptr<Tween>& tween) {
    if (tween && CanAdd(tween)) Place(lastStart, tween);
    return Me();
}

std::shared_ptr<Sequence> Sequence::Insert(float atSeconds, const std::shared_ptr<Tween>& tween) {
    if (tween && CanAdd(tween)) Place(atSeconds, tween);
    return Me();
}

std::shared_ptr<Sequence> Sequence::AppendInterval(float seconds) {
    if (!CanAdd(nullptr)) return Me();
    // Taken before growing, so a Join runs alongside the interval: after a 1 s tween and a 0.5 s
    // interval it starts at 1, not 1.5.
    lastStart = LoopDuration();
    Grow(LoopDuration() + std::max(0.0f, seconds));
    return Me();
}

std::shared_ptr<Sequence> Sequence::PrependInterval(float seconds) {
    if (!CanAdd(nullptr) || seconds <= 0) return Me();
    for (auto& step : steps) step.start += seconds;
    lastStart += seconds;
    SetDuration(LoopDuration() + seconds);
    return Me();
}

std::shared_ptr<Sequence> Sequence::AppendCallback(TweenCallback callback) {
    return InsertCallback(static_cast<float>(LoopDuration()), std::move(callback));
}

std::shared_ptr<Sequence> Sequence::InsertCallback(float atSeconds, TweenCallback callback) {
    if (!callback || !CanAdd(nullptr)) return Me();
    double start = std::max(0.0f, atSeconds);
    auto at = std::upper_bound(steps.begin(), steps.end(), start,
                               [](double value, const Step& step) { return value < step.start; });
    steps.insert(at, Step{start, nullptr, std::move(callback)});
    lastStart = start;
    Grow(start);
    return Me();
}

bool Sequence::TargetsAlive() const {
    if (!Tween::TargetsAlive()) return false;
    for (const auto& step : steps) {
        if (step.tween && !step.tween->TargetsAlive()) return false;
    }
    return true;
}

void Sequence::KillChildren(bool fire) {
    for (auto& step : steps) {
        // MarkKilled directly, as Kill refuses nested tweens. The steps stay in the vector because
        // DriveSteps may be looping over it when a callback kills the sequence.
        if (step.tween && !step.tween->killed) step.tween->MarkKilled(fire);
        step.callback = nullptr;
    }
}

// Mirrors before easing, so an odd yoyo loop retraces the eased path. With length 2 and linear
// ease, 2.5 is 0.5 into loop 1 and gives 1.5.
double Sequence::LocalAt(double at) const {
    double length = LoopDuration();
    if (length <= 0) return 0;
    double t = LoopTimeAt(at);
    if (GetLoopType() == LoopType::Yoyo && LoopIndexAt(at) % 2 == 1) t = length - t;
    if (curve || ease != Ease::Linear) t = EaseProgress(t / length) * length;
    return t;
}

// A callback runs when its time lies after lastLocal and up to local, both shifted by the snap
// margin, so the next drive does not repeat it: going from 0.9 to 1.0 runs one at 1.0, going on to
// 1.1 does not.
void Sequence::DriveSteps(double local, bool forward, bool fire) {
    auto visit = [&](Step& step) {
        if (step.tween) {
            step.tween->DriveNested(local - step.start, forward, fire);
        } else if (forward && fire && step.start > lastLocal + snapSeconds && step.start <= local + snapSeconds) {
            Invoke(step.callback);
        }
    };
    // Forward in time order, so a step starts from where the one before it
    // ended; backward in reverse, so the earliest step has the last word.
    if (forward) {
        for (std::size_t i = 0; i < steps.size() && !killed; ++i) visit(steps[i]);
    } else {
        for (std::size_t i = steps.size(); i-- > 0 && !killed;) visit(steps[i]);
    }
    lastLocal = local;
}

void Sequence::Apply(double previous, double at, bool forward, bool fire) {
    double length = LoopDuration();
    int oldLoop = LoopIndexAt(previous);
    int newLoop = LoopIndexAt(at);
    if (length > 0 && newLoop != oldLoop) {
        bool yoyo = GetLoopType() == LoopType::Yoyo;
        bool oldReversed = yoyo && oldLoop % 2 == 1;
        if (forward) {
            // Finish the loop being left first, so its steps complete.
            double edge = oldReversed ? 0 : length;
            DriveSteps(edge, edge >= lastLocal, fire);
            if (killed) return;
            // Silently puts the children back before their start so they can start again, and sets
            // lastLocal to -1 so callbacks at time 0 run in the new loop. With length 2, going
            // from 1.9 to 2.1 drives to 2, -1 and 0.1. A yoyo loop continues from the edge it
            // reached.
            if (!yoyo) DriveSteps(-1, false, false);
        } else {
            double edge = oldReversed ? length : 0;
            DriveSteps(edge, edge >= lastLocal, fire);
            if (killed) return;
            if (!yoyo) DriveSteps(length, true, false);
        }
        if (killed) return;
    }
    double local = LocalAt(at);
    // Direction comes from the local time: in a mirrored loop a forward play drives the children
    // backwards, and step callbacks stay quiet.
    DriveSteps(local, local >= lastLocal, fire);
    // Back at the very start: replaying passes the callbacks at time 0 again.
    if (!forward && at <= 0) lastLocal = -1;
}

} // namespace engine
