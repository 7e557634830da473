#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace engine {

class FieldBinder;
class SceneObject;

enum class TweenAnimationType { None, Move, LocalMove, AnchorPos, Scale, Rotate, LocalRotate, Fade, Color };

template <>
struct EnumNames<TweenAnimationType> {
    static constexpr std::array<std::pair<std::string_view, TweenAnimationType>, 9> entries{{
        {"None", TweenAnimationType::None},
        {"Move", TweenAnimationType::Move},
        {"LocalMove", TweenAnimationType::LocalMove},
        {"AnchorPos", TweenAnimationType::AnchorPos},
        {"Scale", TweenAnimationType::Scale},
        {"Rotate", TweenAnimationType::Rotate},
        {"LocalRotate", TweenAnimationType::LocalRotate},
        {"Fade", TweenAnimationType::Fade},
        {"Color", TweenAnimationType::Color},
    }};
};

// One tween set up in a template (or in code) and replayed: a window plays it
// forward when shown and backward when hidden. The tween is made on Awake
// when `autoPlay` is set, else by the first DO... call; it is kept after it
// completes (autoKill is off by default) so it can be played again.
//
// Values: Move, LocalMove and Scale use the Vec3 values, AnchorPos their x
// and y, Rotate, LocalRotate (degrees) and Fade (alpha) the float ones, Color
// the colours. Fade and Color drive the IColorTarget component of the target.
class TweenAnimation : public Component {
public:
    // ---- Authored
    TweenAnimationType animationType = TweenAnimationType::None;
    Handle<SceneObject> target; // empty: this object
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    float overshoot = DefaultOvershoot;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool isRelative = false; // the end values are offsets from the start
    bool fromCurrent = true; // false: start from the from values
    Vec3 fromValue{};
    float fromFloat = 0;
    Color fromColor = Color::White();
    Vec3 endValue{};
    float endFloat = 0;
    Color endColor = Color::White();
    bool autoPlay = true;
    bool autoKill = false;
    bool ignoreTimeScale = false;
    // Switch this object off when a backward play has reached the start.
    bool deactivateAfterBackwards = false;
    // Methods called by name (SendMessage) on `messageTarget` (empty: this
    // object) when the events below are raised; empty names call nothing.
    Handle<SceneObject> messageTarget;
    std::string onCompleteMessage;
    std::string onRewindMessage;
    std::string onStepCompleteMessage;

    // ---- Raised from the tween step of the frame loop.
    Event<> onComplete;
    // When a backward play reaches the start, and on DORewind.
    Event<> onRewind;
    // At the end of every loop.
    Event<> onStepComplete;

    void Fields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

    // Kills any previous tween and makes a new one from the fields, paused.
    // Leaves none (with a warning) when the type is None or the target is
    // missing or has no colour for Fade and Color.
    void CreateTween();
    // The current tween; null before it is made and after DOKill.
    const std::shared_ptr<Tween>& GetTween() const { return tween; }

    // Each makes the tween first if there is none (or it was killed).
    // From the start values; with `fromHere`, the start is re-read from the
    // target (and a relative end moves with it).
    void DORestart(bool fromHere = false);
    void DOPlayForward();
    void DOPlayBackwards();
    void DOPlay();
    void DOPause();
    void DOComplete();
    void DORewind();
    void DOKill();

    bool IsPlaying() const { return tween && tween->IsPlaying(); }

private:
    bool EnsureTween();
    SceneObject* TargetObject() const;
    void Notify(const Event<>& event, const std::string& message);
    void HandleRewind();

    std::shared_ptr<Tween> tween;
    bool backwardPlay = false;
};

} // namespace engine
