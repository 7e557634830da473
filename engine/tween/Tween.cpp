/*
 * Keeps a tween's playhead and turns its movement into applied values and callbacks. A free tween
 * is advanced by Tick, which handles the delay and direction, and a nested one by its sequence
 * through DriveNested; both lead to MoveTo, which starts the tween if needed, calls the virtual
 * Apply and then runs the callbacks due. The playback calls change flags or jump through MoveTo.
 * Loop counts and times are derived from the position, while endSignalled and runStarted record
 * what the position cannot tell. Once killed is set, playback calls and ticks return at once.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {
void Tween::Register(const std::shared_ptr<Tween>& tween) {
    if (TweenManager* manager = TweenManager::Current()) {
        manager->Add(tween);
    } else {
        Log::Warning("A tween was made while no engine runs; it will not play");
    }
}

int Tween::KillTweensOf(const Object* target, bool complete) {
    TweenManager* manager = TweenManager::Current();
    return manager ? manager->KillTweensOf(target, complete) : 0;
}

// ---- Settings

std::shared_ptr<Tween> Tween::SetEase(Ease value) {
    ease = value;
    // EaseProgress prefers the curve, so a named ease takes effect only once the curve is gone.
    curve = nullptr;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetEase(Ease value, float amount) {
    overshoot = amount;
    return SetEase(value);
}

std::shared_ptr<Tween> Tween::SetEase(std::function<float(float)> value) {
    curve = std::move(value);
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetDelay(float seconds) {
    delay = seconds > 0 ? seconds : 0;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetLoops(int count, LoopType type) {
    loops = count < 0 ? -1 : std::max(count, 1);
    loopType = type;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetAutoKill(bool value) {
    autoKill = value;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetUpdate(bool value) {
    ignoreTimeScale = value;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetLink(const Object* owner) {
    link = owner ? owner->Token() : nullptr;
    return shared_from_this();
}

std::shared_ptr<Tween> Tween::OnStart(TweenCallback callback) {
    onStart = std::move(callback);
    return shared_from_this();
}
std::shared_ptr<Tween> Tween::OnUpdate(TweenCallback callback) {
    onUpdate = std::move(callback);
    return shared_from_this();
}
std::shared_ptr<Tween> Tween::OnStepComplete(TweenCallback callback) {
    onStepComplete = std::move(callback);
    return shared_from_this();
}
std::shared_ptr<Tween> Tween::OnComplete(TweenCallback callback) {
    onComplete = std::move(callback);
    return shared_from_this();
}
std::shared_ptr<Tween> Tween::OnRewind(TweenCallback callback) {
    onRewind = std::move(callback);
    return shared_from_this();
}
std::shared_ptr<Tween> Tween::OnKill(TweenCallback callback) {
    onKill = std::move(callback);
    return shared_from_this();
}

// ---- Timeline arithmetic

double Tween::FullDuration() const {
    // A zero-length endless tween counts as 0 long, so it can complete rather than run for ever.
    if (loops < 0) return duration > 0 ? std::numeric_limits<double>::infinity() : 0;
    return duration * loops;
}

// With duration 2 and 3 loops, time 4 is in loop 2. At 6 plain division would give 3, a loop that
// does not exist, so the end stays in loop 2, and LoopTimeAt gives 2 there, not 0.
int Tween::LoopIndexAt(double at) const {
    if (duration <= 0) return 0;
    double full = FullDuration();
    if (std::isfinite(full) && at >= full) return loops - 1;
    return static_cast<int>(std::floor(at / duration));
}

double Tween::LoopTimeAt(double at) const {
    if (duration <= 0) return 0;
    double full = FullDuration();
    if (std::isfinite(full) && at >= full) return duration;
    return std::clamp(at - LoopIndexAt(at) * duration, 0.0, duration);
}

int Tween::CompletedLoopsAt(double at) const {
    // Time cannot tell a zero-length tween's start from its end, so the flag does.
    if (duration <= 0) return endSignalled ? std::max(loops, 1) : 0;
    double full = FullDuration();
    if (std::isfinite(full) && at >= full) return loops;
    return static_cast<int>(std::floor(at / duration));
}

double Tween::EaseProgress(double t) const {
    if (curve) return curve(static_cast<float>(t));
    return EvaluateEase(ease, t, overshoot);
}

bool Tween::IsComplete() const {
    double full = FullDuration();
    // Position alone would call a zero-length tween complete before it had started.
    return std::isfinite(full) && endSignalled && position >= full;
}

float Tween::Elapsed(bool includeLoops) const {
    return static_cast<float>(includeLoops ? position : LoopTimeAt(position));
}

float Tween::Duration(bool includeLoops) const { return static_cast<float>(includeLoops ? FullDuration() : duration); }

int Tween::CompletedLoops() const { return CompletedLoopsAt(position); }

bool Tween::TargetsAlive() const { return !link || link->alive; }

void Tween::Invoke(const TweenCallback& callback) {
    if (!callback) return;
    // A copy, so the callback may replace or clear itself (or kill the tween).
    TweenCallback call = callback;
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Exception(std::string_view("a tween callback threw an exception of unknown type"));
    }
}

// ---- The playhead

bool Tween::MoveTo(double target, bool forward, bool fire) {
    double full = FullDuration();
    target = std::clamp(target, 0.0, full);
    // With a full length of 1, a target of 0.999995 becomes 1, so the end does not wait for
    // another tick.
    if (forward && std::isfinite(full) && full - target < snapSeconds) target = full;
    if (!forward && target < snapSeconds) target = 0;

    double previous = position;
    // These flags let a move through even when the playhead stays put: a zero-length tween starts
    // and ends at 0, and a first move to 0 must still start.
    bool starting = forward && !runStarted;
    bool arrivingAtEnd = forward && std::isfinite(full) && target >= full && !endSignalled;
    bool arrivingAtStart = !forward && target <= 0 && runStarted;
    if (target == previous && !starting && !arrivingAtEnd && !arrivingAtStart) return false;

    if (starting) {
        // startupDone outlives a rewind, so start values are captured once; runStarted is cleared
        // on reaching the start, which lets OnStart run again.
        runStarted = true;
        endSignalled = false;
        if (!startupDone) {
            startupDone = true;
            Startup();
        }
        if (fire) {
            Invoke(onStart);
            if (killed) return false;
        }
    }
    position = target;
    if (target < full) endSignalled = false;
    // Never reached yet and played backwards: there is nothing to show.
    if (!startupDone) return false;

    Apply(previous, target, forward, fire);
    if (killed) return false;
    if (fire) {
        Invoke(onUpdate);
        if (killed) return false;
        if (forward && onStepComplete) {
            // endSignalled is still false here, so CompletedLoopsAt would report 0 for a
            // zero-length tween; hence the separate count. Moving an endless 1 s tween from 0.9 to
            // 2.1 runs the callback twice.
            int after = arrivingAtEnd ? std::max(loops, 1) : CompletedLoopsAt(target);
            for (int n = after - CompletedLoopsAt(previous); n > 0; --n) {
                Invoke(onStepComplete);
                if (killed) return false;
            }
        }
    }
    if (arrivingAtEnd) {
        // Set before OnComplete, so IsComplete is true inside it and a Restart made there is not
        // overwritten.
        endSignalled = true;
        if (fire) Invoke(onComplete);
        return true;
    }
    if (arrivingAtStart) {
        runStarted = false;
        if (fire) Invoke(onRewind);
    }
    return false;
}

void Tween::Tick(double scaledDelta, double unscaledDelta) {
    if (killed || nested) return;
    // Ahead of the playing check, so a paused tween whose target is gone is killed too.
    if (!TargetsAlive()) {
        KillQuietly();
        return;
    }
    if (!playing) return;
    double dt = ignoreTimeScale ? unscaledDelta : scaledDelta;
    if (dt < 0) dt = 0;
    // Callbacks may drop the last outside reference.
    auto self = shared_from_this();

    if (backwards) {
        if (position <= 0) {
            // Already at the start (or never left it): the backward play is done.
            playing = false;
            runStarted = false;
            Invoke(onRewind);
            return;
        }
        MoveTo(position - dt, false, true);
        // A callback may have turned the tween round at the start; then it must go on playing.
        if (!killed && backwards && position <= 0) playing = false;
        return;
    }

    if (delayElapsed < delay) {
        delayElapsed += dt;
        if (delay - delayElapsed >= snapSeconds) return;
        // Time beyond the delay goes to the playhead: a 0.5 delay with 0.49 elapsed and a 0.02
        // step leaves 0.01. The max covers a wait that ended within the snap margin, just short of
        // the delay.
        dt = std::max(0.0, delayElapsed - delay);
        delayElapsed = delay;
    }
    bool finished = MoveTo(position + dt, true, true);
    if (killed) return;
    // A completion callback may have restarted or reversed the tween.
    if (IsComplete() && !backwards) {
        playing = false;
        // Only an arrival in this tick kills; a tween that Goto placed on its end just stops.
        if (finished && autoKill) Kill();
    }
}

void Tween::DriveNested(double local, bool forward, bool fire) {
    if (killed) return;
    if (local < delay) {
        // Before this slot (or inside its delay): shown at its start once it moved.
        if (!forward && runStarted) MoveTo(0, false, fire);
        return;
    }
    // MoveTo clamps times past the end, so a finished child stays there and repeated forward calls
    // return early.
    MoveTo(local - delay, forward, fire);
}

// ---- Playback

void Tween::Play() {
    if (killed || nested) return;
    // The direction is kept, so this resumes a backward play as well.
    playing = true;
}

void Tween::Pause() {
    if (killed || nested) return;
    playing = false;
}

void Tween::TogglePause() {
    if (killed || nested) return;
    playing = !playing;
}

void Tween::PlayForward() {
    if (killed || nested) return;
    backwards = false;
    playing = true;
}

void Tween::PlayBackwards() {
    if (killed || nested) return;
    backwards = true;
    playing = true;
}

void Tween::Restart(bool includeDelay) {
    if (killed || nested) return;
    auto self = shared_from_this();
    // Shows the start values without callbacks. The fields are then set by hand because a tween
    // not yet started skips this move.
    if (startupDone && (position > 0 || runStarted)) MoveTo(0, false, false);
    position = 0;
    runStarted = false;
    endSignalled = false;
    delayElapsed = includeDelay ? 0 : delay;
    backwards = false;
    playing = true;
}

void Tween::Rewind(bool includeDelay) {
    if (killed || nested) return;
    auto self = shared_from_this();
    bool moved = position > 0 || runStarted;
    if (startupDone && moved) MoveTo(0, false, false);
    position = 0;
    runStarted = false;
    endSignalled = false;
    delayElapsed = includeDelay ? 0 : delay;
    backwards = false;
    playing = false;
    if (moved) Invoke(onRewind);
}

void Tween::Complete() {
    if (killed || nested) return;
    if (!std::isfinite(FullDuration())) return;
    auto self = shared_from_this();
    delayElapsed = delay;
    backwards = false;
    // Returns false on a tween that is already complete, so OnComplete does not run twice.
    bool finished = MoveTo(FullDuration(), true, true);
    if (killed) return;
    if (IsComplete()) {
        playing = false;
        if (finished && autoKill) Kill();
    }
}

void Tween::Kill(bool complete) {
    if (killed || nested) return;
    auto self = shared_from_this();
    if (complete) {
        Complete();
        if (killed) return;
    }
    MarkKilled(true);
}

void Tween::Goto(float seconds, bool andPlay) {
    if (killed || nested) return;
    auto self = shared_from_this();
    double target = std::clamp(static_cast<double>(seconds), 0.0, FullDuration());
    delayElapsed = delay;
    // This move applies an earlier target; the forward one applies a later target, and starts the
    // tween if it has not started or was just taken to 0.
    if (target < position) MoveTo(target, false, false);
    MoveTo(target, true, false);
    // Landing on the end counts as complete, silently.
    if (std::isfinite(FullDuration()) && position >= FullDuration()) endSignalled = true;
    playing = andPlay;
}

void Tween::KillQuietly() {
    if (killed) return;
    MarkKilled(false);
}

void Tween::MarkKilled(bool fire) {
    // Set first, so playback calls made from the callbacks below return at once. Children go
    // before this tween's own OnKill, and the callbacks are released last because OnKill is still
    // needed.
    killed = true;
    playing = false;
    KillChildren(fire);
    if (fire) Invoke(onKill);
    ReleaseCallbacks();
}

void Tween::ReleaseCallbacks() {
    // Breaks cycles through captured pointers; Invoke runs copies, so a
    // callback that kills its tween is not destroyed while it runs.
    onStart = onUpdate = onStepComplete = onComplete = onRewind = onKill = nullptr;
    curve = nullptr;
}

} // namespace engine
