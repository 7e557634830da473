/*
 * Blends a start into an end and hands the result to the setter. Startup reads the start from the
 * getter unless one was given, and ResolveEnd turns endValue, absolute or an offset, into the
 * resolvedEnd that Apply uses. Setters called after Startup resolve the end again.
 */
#include "engine/tween/Tweener.h"

#include "engine/tween/TweenManager.h"

namespace engine {

Tweener::Tweener(Getter get, Setter set, const TweenValue& end, double seconds, LifeTokenPtr token,
                 const void* targetKey)
    : getter(std::move(get)),
      setter(std::move(set)),
      targetToken(std::move(token)),
      target(targetKey),
      endValue(end) {
    SetDuration(seconds > 0 ? seconds : 0);
}

std::shared_ptr<Tweener> Tweener::Create(Getter get, Setter set, const TweenValue& end, float seconds,
                                         LifeTokenPtr token, const void* targetKey) {
    auto tweener = std::make_shared<Tweener>(std::move(get), std::move(set), end, seconds, std::move(token), targetKey);
    if (TweenManager* manager = TweenManager::Current()) tweener->SetEase(manager->DefaultEase());
    Register(tweener);
    return tweener;
}

bool Tweener::TargetsAlive() const { return (!targetToken || targetToken->alive) && Tween::TargetsAlive(); }

std::shared_ptr<Tweener> Tweener::SetRelative(bool value) {
    relative = value;
    if (StartupDone()) ResolveEnd();
    return Me();
}

std::shared_ptr<Tweener> Tweener::From() {
    if (!IsActive() || !TargetsAlive()) return Me();
    TweenValue current = getter();
    // Runs towards the current value: at 10 with endValue 4 it goes from 4 to 10, or from 14 to 10
    // when relative. endGiven then keeps ResolveEnd from replacing that end.
    startValue = relative ? current + endValue : endValue;
    resolvedEnd = current;
    startGiven = true;
    endGiven = true;
    setter(startValue);
    return Me();
}

std::shared_ptr<Tweener> Tweener::From(const TweenValue& value) {
    startValue = value;
    startGiven = true;
    if (StartupDone()) ResolveEnd();
    if (IsActive() && TargetsAlive()) setter(startValue);
    return Me();
}

std::shared_ptr<Tweener> Tweener::ChangeStartValue(const TweenValue& value) {
    startValue = value;
    startGiven = true;
    if (StartupDone()) ResolveEnd();
    return Me();
}

std::shared_ptr<Tweener> Tweener::ChangeEndValue(const TweenValue& value) {
    endValue = value;
    // Drops an end fixed by From(), so the new one takes effect.
    endGiven = false;
    if (StartupDone()) ResolveEnd();
    return Me();
}

std::shared_ptr<Tweener> Tweener::RecaptureStart() {
    if (!IsActive() || !TargetsAlive()) return Me();
    startValue = getter();
    startGiven = true;
    ResolveEnd();
    return Me();
}

void Tweener::Startup() {
    if (!startGiven && TargetsAlive()) startValue = getter();
    ResolveEnd();
}

void Tweener::ResolveEnd() {
    if (!endGiven) resolvedEnd = relative ? startValue + endValue : endValue;
}

void Tweener::Apply(double, double at, bool forward, bool) {
    if (!TargetsAlive()) return;
    double length = LoopDuration();
    int loop = LoopIndexAt(at);
    // A zero length would divide by zero; it lands on the end going forward and on the start going
    // back.
    double t = length > 0 ? LoopTimeAt(at) / length : (forward ? 1.0 : 0.0);
    // Loops count from 0, so odd ones run mirrored: 0.25 becomes 0.75.
    if (GetLoopType() == LoopType::Yoyo && loop % 2 == 1) t = 1 - t;
    double e = EaseProgress(t);
    // Each loop starts where the last one ended: 0 to 10 in loop 2 at half progress gives 25.
    double shift = GetLoopType() == LoopType::Incremental ? loop : 0;
    TweenValue value;
    for (int i = 0; i < 4; ++i) {
        double a = startValue.v[i];
        double b = resolvedEnd.v[i];
        double change = (b - a) * shift;
        // Written as a blend so progress 1 gives the end value exactly.
        value.v[i] = static_cast<float>((a + change) * (1 - e) + (b + change) * e);
    }
    setter(value);
}

} // namespace engine
