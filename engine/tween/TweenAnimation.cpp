/*
 * Builds one paused tween from the authored fields, keeps it and replays it on request.
 * CreateTween does the building; the DO... calls that play or move the tween reach it through
 * EnsureTween, then drive what it left. The tween's callbacks capture this component and come back
 * through Notify and HandleRewind, which raise the events and send the messages. backwardPlay
 * carries the last requested direction to HandleRewind, so the calls that change it do so before
 * they touch the tween.
 */
#include "engine/tween/TweenAnimation.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/IColorTarget.h"

namespace engine {

void TweenAnimation::Fields(FieldBinder& b) {
    b("animationType", animationType);
    b("target", target);
    b("duration", duration);
    b("delay", delay);
    b("ease", ease);
    b("overshoot", overshoot);
    b("loops", loops);
    b("loopType", loopType);
    b("isRelative", isRelative);
    b("fromCurrent", fromCurrent);
    b("fromValue", fromValue);
    b("fromFloat", fromFloat);
    b("fromColor", fromColor);
    b("endValue", endValue);
    b("endFloat", endFloat);
    b("endColor", endColor);
    b("autoPlay", autoPlay);
    b("autoKill", autoKill);
    b("ignoreTimeScale", ignoreTimeScale);
    b("deactivateAfterBackwards", deactivateAfterBackwards);
    b("messageTarget", messageTarget);
    b("onCompleteMessage", onCompleteMessage);
    b("onRewindMessage", onRewindMessage);
    b("onStepCompleteMessage", onStepCompleteMessage);
}

void TweenAnimation::Awake() {
    // With autoPlay off nothing is built here; the first DO... call that needs a tween builds it
    // from the fields as they stand then.
    if (!autoPlay || animationType == TweenAnimationType::None) return;
    CreateTween();
    if (tween) tween->Play();
}

void TweenAnimation::OnDestroy() { DOKill(); }

SceneObject* TweenAnimation::TargetObject() const {
    // A target that was set and is gone is missing, not this object.
    if (target.RawToken()) return target.Get();
    return GetGameObject();
}

void TweenAnimation::CreateTween() {
    // The old tween is killed first, so it does not go on writing to the target beside the new
    // one.
    if (tween) {
        tween->Kill();
        tween.reset();
    }
    // A flag left from the old tween would let the new one's first rewind switch the object off.
    backwardPlay = false;
    if (animationType == TweenAnimationType::None) return;
    SceneObject* object = TargetObject();
    if (!object) {
        Log::Warning("TweenAnimation on \"" + (GetGameObject() ? GetGameObject()->Name() : std::string()) +
                     "\" has no target; no tween was made");
        return;
    }

    std::shared_ptr<Tweener> made;
    TweenValue from;
    switch (animationType) {
    case TweenAnimationType::None: return;
    case TweenAnimationType::Move:
        made = Tween::DOMove(object, endValue, duration);
        from = fromValue;
        break;
    case TweenAnimationType::LocalMove:
        made = Tween::DOLocalMove(object, endValue, duration);
        from = fromValue;
        break;
    case TweenAnimationType::AnchorPos:
        made = Tween::DOAnchorPos(object, endValue.xy(), duration);
        from = fromValue.xy();
        break;
    case TweenAnimationType::Scale:
        made = Tween::DOScale(object, endValue, duration);
        from = fromValue;
        break;
    case TweenAnimationType::Rotate:
        made = Tween::DORotate(object, endFloat, duration);
        from = fromFloat;
        break;
    case TweenAnimationType::LocalRotate:
        made = Tween::DOLocalRotate(object, endFloat, duration);
        from = fromFloat;
        break;
    case TweenAnimationType::Fade:
    case TweenAnimationType::Color: {
        auto* graphic = object->GetComponent<IColorTarget>();
        if (!graphic) {
            Log::Warning("TweenAnimation on \"" + object->Name() + "\" needs a colour target; no tween was made");
            return;
        }
        if (animationType == TweenAnimationType::Fade) {
            made = Tween::DOFade(graphic, endFloat, duration);
            from = fromFloat;
        } else {
            made = Tween::DOColor(graphic, endColor, duration);
            from = fromColor;
        }
        break;
    }
    }
    if (!made) return;

    made->SetRelative(isRelative);
    // From writes to the target at once. A Fade with fromFloat 0 and a delay of 2 is therefore at
    // alpha 0 from this line on, not only when the delay has passed.
    if (!fromCurrent) made->From(from);
    // The callbacks hold a bare this, so the tween must not outlive the component; OnDestroy kills
    // it through DOKill.
    made->SetEase(ease, overshoot)
        ->SetDelay(delay)
        ->SetLoops(loops, loopType)
        ->SetAutoKill(autoKill)
        ->SetUpdate(ignoreTimeScale)
        ->SetLink(this)
        ->OnComplete([this] { Notify(onComplete, onCompleteMessage); })
        ->OnStepComplete([this] { Notify(onStepComplete, onStepCompleteMessage); })
        ->OnRewind([this] { HandleRewind(); });
    made->Pause();
    tween = made;
}

bool TweenAnimation::EnsureTween() {
    // A tween killed elsewhere, say through the manager, is still held here but no longer active,
    // so it is replaced instead of replayed.
    if (!tween || !tween->IsActive()) CreateTween();
    return tween != nullptr;
}

void TweenAnimation::Notify(const Event<>& event, const std::string& message) {
    event.Invoke();
    if (message.empty()) return;
    // A messageTarget that was set and is gone gives null, so the message is dropped and not sent
    // to this object instead.
    SceneObject* receiver = messageTarget.RawToken() ? messageTarget.Get() : GetGameObject();
    if (receiver) receiver->SendMessage(message);
}

void TweenAnimation::HandleRewind() {
    // Switched off first, so a listener may show the object again.
    if (backwardPlay) {
        // Cleared here so that one backward play switches the object off at most once; a later
        // plain rewind leaves it on.
        backwardPlay = false;
        if (deactivateAfterBackwards && GetGameObject()) GetGameObject()->SetActive(false);
    }
    Notify(onRewind, onRewindMessage);
}

void TweenAnimation::DORestart(bool fromHere) {
    if (!EnsureTween()) return;
    backwardPlay = false;
    if (fromHere) {
        // Only a Tweener has a start to re-read, hence the cast. It comes before Restart so the
        // replay uses the new start: with a relative end of 5 and the target now at 8, it runs
        // from 8 to 13.
        if (auto* tweener = dynamic_cast<Tweener*>(tween.get())) tweener->RecaptureStart();
    }
    tween->Restart();
}

void TweenAnimation::DOPlayForward() {
    if (!EnsureTween()) return;
    backwardPlay = false;
    tween->PlayForward();
}

void TweenAnimation::DOPlayBackwards() {
    if (!EnsureTween()) return;
    backwardPlay = true;
    tween->PlayBackwards();
}

void TweenAnimation::DOPlay() {
    if (!EnsureTween()) return;
    // backwardPlay is left alone, so resuming after DOPause keeps what an earlier DOPlayBackwards
    // asked for.
    tween->Play();
}

void TweenAnimation::DOPause() {
    if (tween) tween->Pause();
}

void TweenAnimation::DOComplete() {
    if (!EnsureTween()) return;
    backwardPlay = false;
    tween->Complete();
}

void TweenAnimation::DORewind() {
    if (!EnsureTween()) return;
    // Cleared before Rewind, so HandleRewind raises onRewind without switching the object off.
    backwardPlay = false;
    tween->Rewind();
}

void TweenAnimation::DOKill() {
    if (!tween) return;
    // The member is emptied before Kill, so code that Kill may run finds no tween here, while the
    // local pointer keeps it alive until Kill returns.
    auto dying = std::move(tween);
    tween.reset();
    dying->Kill();
}

} // namespace engine
