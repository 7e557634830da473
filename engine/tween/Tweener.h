#pragma once
#include <functional>
#include <memory>

#include "engine/core/LifeToken.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

namespace engine {

// A tween of one value, read and written through a getter and a setter. The
// start value is read from the target when the tween is first reached (after
// its delay; inside a sequence, when the sequence gets to it), so a step that
// follows another starts where that one ended.
class Tweener : public TweenOf<Tweener> {
public:
    using Getter = std::function<TweenValue()>;
    using Setter = std::function<void(const TweenValue&)>;

    // Registered with the running engine's tween manager. `targetToken`, when
    // set, is the life of the target: the tween dies quietly with it.
    // `target` is only compared, by KillTweensOf.
    static std::shared_ptr<Tweener> Create(Getter getter, Setter setter, const TweenValue& endValue, float duration,
                                           LifeTokenPtr targetToken = nullptr, const void* target = nullptr);

    // The end value is an offset from the start value.
    std::shared_ptr<Tweener> SetRelative(bool value = true);
    // Plays from the end value to the current one: the target jumps to the
    // end value now.
    std::shared_ptr<Tweener> From();
    // Plays from `startValue` (the target jumps to it now) to the end value.
    std::shared_ptr<Tweener> From(const TweenValue& startValue);
    std::shared_ptr<Tweener> ChangeStartValue(const TweenValue& startValue);
    std::shared_ptr<Tweener> ChangeEndValue(const TweenValue& endValue);
    // Reads the start value again from the target (and, when relative, moves
    // the end with it): the next play starts where the target is now.
    std::shared_ptr<Tweener> RecaptureStart();

    TweenValue StartValue() const { return startValue; }
    // The end as given; with SetRelative, an offset.
    TweenValue EndValue() const { return endValue; }
    bool IsRelative() const { return relative; }
    const void* Target() const { return target; }

    // Use Create; public only for make_shared.
    Tweener(Getter getter, Setter setter, const TweenValue& endValue, double duration, LifeTokenPtr targetToken,
            const void* target);

protected:
    void Startup() override;
    void Apply(double previous, double position, bool forward, bool fire) override;
    bool TargetsAlive() const override;

private:
    void ResolveEnd();

    Getter getter;
    Setter setter;
    LifeTokenPtr targetToken;
    const void* target;
    TweenValue startValue;
    TweenValue endValue;
    TweenValue resolvedEnd;
    bool relative = false;
    bool startGiven = false;
    bool endGiven = false;
};

} // namespace engine
