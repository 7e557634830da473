#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/core/LifeToken.h"
#include "engine/core/Math.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenTarget.h"

namespace engine {

class SceneObject;
class IColorTarget;
class Tweener;
class Sequence;
class TweenManager;
struct TweenValue;

// What a loop does when it ends: start over, play back the way it came, or
// start over from where it ended (each loop adds the change once more).
enum class LoopType { Restart, Yoyo, Incremental };

template <>
struct EnumNames<LoopType> {
    static constexpr std::array<std::pair<std::string_view, LoopType>, 3> entries{
        {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}, {"Incremental", LoopType::Incremental}}};
};

using TweenCallback = std::function<void()>;

// A tween keeps its own playhead (seconds into its loops, delay apart) and
// turns it into normalised progress through its ease; a sequence drives its
// children by setting their playheads, so joins and loops compose.
//
// Made through the shortcuts below, a tween plays from the next tween step of
// the frame loop (the same frame when made before that step, the next one
// when made inside it) and is held by the tween manager of the running engine
// until it is killed. The shared pointer handed out stays safe after that:
// every operation on a killed tween does nothing. A tween whose target or
// link is gone is killed at its next tick without running any callback, so
// none reaches a freed object.
//
// Callbacks run in this order within one tick: OnStart (each time the tween
// leaves its start going forward), OnUpdate, OnStepComplete (once per
// finished loop), OnComplete, OnKill. OnRewind runs when a backward play
// reaches the start (also when it was there already) and on Rewind(). A
// callback that throws is logged and the tween carries on.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- Shortcuts (the default ease is the manager's, OutQuad unless changed).
    // Targets are objects or components, held weakly (see TweenTarget).
    static std::shared_ptr<Tweener> DOMove(const TweenTarget& target, Vec3 endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveX(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveY(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOMoveZ(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMove(const TweenTarget& target, Vec3 endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMoveX(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOLocalMoveY(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOAnchorPos(const TweenTarget& target, Vec2 endValue, float duration);
    static std::shared_ptr<Tweener> DOAnchorPosX(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOAnchorPosY(const TweenTarget& target, float endValue, float duration);
    static std::shared_ptr<Tweener> DOScale(const TweenTarget& target, Vec3 endValue, float duration);
    static std::shared_ptr<Tweener> DOScale(const TweenTarget& target, float endValue, float duration);
    // Rotation about z in degrees: world, and relative to the parent. Not
    // wrapped, so 0 to 360 is one full turn.
    static std::shared_ptr<Tweener> DORotate(const TweenTarget& target, float endDegrees, float duration);
    static std::shared_ptr<Tweener> DOLocalRotate(const TweenTarget& target, float endDegrees, float duration);
    // Colour targets that are scene objects (components) are held weakly.
    static std::shared_ptr<Tweener> DOFade(IColorTarget* target, float endAlpha, float duration);
    static std::shared_ptr<Tweener> DOColor(IColorTarget* target, Color endValue, float duration);
    static std::shared_ptr<Tweener> DOValue(std::function<float()> getter, std::function<void(float)> setter,
                                            float endValue, float duration);
    // From `from` to `to`, handing each value to `onValue`.
    static std::shared_ptr<Tweener> DOValue(float from, float to, float duration, std::function<void(float)> onValue);
    // Any value of up to four floats; `target` (may be null) is held weakly
    // and is what KillTweensOf matches.
    static std::shared_ptr<Tweener> To(std::function<TweenValue()> getter,
                                       std::function<void(const TweenValue&)> setter, const TweenValue& endValue,
                                       float duration, const Object* target = nullptr);
    static std::shared_ptr<engine::Sequence> Sequence();

    // Kills the running tweens made on `target` (not those inside sequences);
    // returns how many.
    static int KillTweensOf(const Object* target, bool complete = false);

    // ---- Settings (chainable). Change them before the tween starts.
    std::shared_ptr<Tween> SetEase(Ease value);
    std::shared_ptr<Tween> SetEase(Ease value, float overshoot);
    // A curve of its own: progress 0..1 in, eased progress out.
    std::shared_ptr<Tween> SetEase(std::function<float(float)> curve);
    std::shared_ptr<Tween> SetDelay(float seconds);
    // -1 loops for ever; 0 counts as 1.
    std::shared_ptr<Tween> SetLoops(int count, LoopType type = LoopType::Restart);
    // On by default: the tween is killed when it completes. Off keeps it for
    // replaying (Restart, PlayBackwards).
    std::shared_ptr<Tween> SetAutoKill(bool value = true);
    // True: advances with unscaled time, so a time scale of 0 does not stop it.
    std::shared_ptr<Tween> SetUpdate(bool ignoreTimeScale);
    // The tween dies quietly with `owner` too (the component whose callbacks
    // it runs, say). Null removes the link.
    std::shared_ptr<Tween> SetLink(const Object* owner);
    std::shared_ptr<Tween> OnStart(TweenCallback callback);
    std::shared_ptr<Tween> OnUpdate(TweenCallback callback);
    std::shared_ptr<Tween> OnStepComplete(TweenCallback callback);
    std::shared_ptr<Tween> OnComplete(TweenCallback callback);
    std::shared_ptr<Tween> OnRewind(TweenCallback callback);
    std::shared_ptr<Tween> OnKill(TweenCallback callback);

    // ---- Playback. A tween inside a sequence is driven by it and ignores these.
    void Play();
    void Pause();
    void TogglePause();
    void PlayForward();
    // Towards the start from where it stands; stops there and runs OnRewind.
    void PlayBackwards();
    // Back to the start values and playing forward; with the delay again
    // unless `includeDelay` is false.
    void Restart(bool includeDelay = true);
    // Back to the start values, paused; runs OnRewind if it had moved.
    void Rewind(bool includeDelay = true);
    // Jumps to the end and completes (OnComplete, then the auto-kill). Does
    // nothing with infinite loops.
    void Complete();
    // OnKill runs; with `complete`, the tween first jumps to its end.
    void Kill(bool complete = false);
    // Jumps to `seconds` into its loops (delay apart) without callbacks.
    void Goto(float seconds, bool andPlay = false);

    // ---- State
    bool IsActive() const { return !killed; }
    bool IsPlaying() const { return !killed && playing; }
    bool IsComplete() const;
    bool IsBackwards() const { return backwards; }
    bool IsNested() const { return nested; }
    // Seconds played, delay apart; with loops, across all of them.
    float Elapsed(bool includeLoops = true) const;
    // Of one loop, or of all (infinity when looping for ever), delay apart.
    float Duration(bool includeLoops = true) const;
    float Delay() const { return static_cast<float>(delay); }
    int Loops() const { return loops; }
    int CompletedLoops() const;
    bool IgnoresTimeScale() const { return ignoreTimeScale; }

protected:
    // Frame deltas summed in floating point land a hair short of a time that
    // a whole number of frames should reach; closer than this counts as there.
    static constexpr double snapSeconds = 1e-5;

    Tween() = default;

    // Adds a new tween to the running engine's manager.
    static void Register(const std::shared_ptr<Tween>& tween);

    // Captures start values; runs once, when the tween is first reached.
    virtual void Startup() {}
    // Shows the state at playhead `position`, coming from `previous`.
    virtual void Apply(double previous, double position, bool forward, bool fire) = 0;
    virtual bool TargetsAlive() const;
    // The sequence kills its children with it.
    virtual void KillChildren(bool fire) { (void)fire; }

    double FullDuration() const;
    int LoopIndexAt(double position) const;
    // Seconds into the loop at `position` (the end of the last loop at the end).
    double LoopTimeAt(double position) const;
    double EaseProgress(double t) const;
    int CompletedLoopsAt(double position) const;

    void Invoke(const TweenCallback& callback);
    void SetDuration(double seconds) { duration = seconds; }
    double LoopDuration() const { return duration; }
    LoopType GetLoopType() const { return loopType; }
    bool StartupDone() const { return startupDone; }
    bool RunStarted() const { return runStarted; }

private:
    friend class engine::Sequence;
    friend class TweenManager;

    // One frame of a tween that is not inside a sequence.
    void Tick(double scaledDelta, double unscaledDelta);
    // Moves the playhead, applies, and runs the callbacks that its passage
    // calls for. Returns true when it reached the end just now.
    bool MoveTo(double target, bool forward, bool fire);
    // From the enclosing sequence: `local` seconds since this tween's slot began.
    void DriveNested(double local, bool forward, bool fire);
    void KillQuietly();
    void MarkKilled(bool fire);
    void ReleaseCallbacks();

    double duration = 0;
    double delay = 0;
    double delayElapsed = 0;
    double position = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    double overshoot = DefaultOvershoot;
    std::function<float(float)> curve;
    LifeTokenPtr link;

    bool autoKill = true;
    bool ignoreTimeScale = false;
    bool playing = true;
    bool backwards = false;
    bool killed = false;
    bool nested = false;
    bool startupDone = false;
    bool runStarted = false;
    bool endSignalled = false;

    TweenCallback onStart, onUpdate, onStepComplete, onComplete, onRewind, onKill;
};

// The same settings, returning the tween's own type so chains keep it
// (`DOMove(...)->SetEase(...)->SetRelative()`, `Sequence()->SetLoops(2)->Append(...)`).
template <class Self>
class TweenOf : public Tween {
public:
    std::shared_ptr<Self> SetEase(Ease value) { return Me(Tween::SetEase(value)); }
    std::shared_ptr<Self> SetEase(Ease value, float amount) { return Me(Tween::SetEase(value, amount)); }
    std::shared_ptr<Self> SetEase(std::function<float(float)> custom) { return Me(Tween::SetEase(std::move(custom))); }
    std::shared_ptr<Self> SetDelay(float seconds) { return Me(Tween::SetDelay(seconds)); }
    std::shared_ptr<Self> SetLoops(int count, LoopType type = LoopType::Restart) {
        return Me(Tween::SetLoops(count, type));
    }
    std::shared_ptr<Self> SetAutoKill(bool value = true) { return Me(Tween::SetAutoKill(value)); }
    std::shared_ptr<Self> SetUpdate(bool unscaled) { return Me(Tween::SetUpdate(unscaled)); }
    std::shared_ptr<Self> SetLink(const Object* owner) { return Me(Tween::SetLink(owner)); }
    std::shared_ptr<Self> OnStart(TweenCallback callback) { return Me(Tween::OnStart(std::move(callback))); }
    std::shared_ptr<Self> OnUpdate(TweenCallback callback) { return Me(Tween::OnUpdate(std::move(callback))); }
    std::shared_ptr<Self> OnStepComplete(TweenCallback callback) {
        return Me(Tween::OnStepComplete(std::move(callback)));
    }
    std::shared_ptr<Self> OnComplete(TweenCallback callback) { return Me(Tween::OnComplete(std::move(callback))); }
    std::shared_ptr<Self> OnRewind(TweenCallback callback) { return Me(Tween::OnRewind(std::move(callback))); }
    std::shared_ptr<Self> OnKill(TweenCallback callback) { return Me(Tween::OnKill(std::move(callback))); }

protected:
    TweenOf() = default;
    std::shared_ptr<Self> Me() { return std::static_pointer_cast<Self>(shared_from_this()); }

private:
    static std::shared_ptr<Self> Me(const std::shared_ptr<Tween>& self) { return std::static_pointer_cast<Self>(self); }
};

} // namespace engine

// So `Tween::DOScale(...)->SetEase(...)` and `Tween::Sequence()->Append(...)`
// work with this one include.
#include "engine/tween/Sequence.h"
#include "engine/tween/Tweener.h"
