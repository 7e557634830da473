/*
 * Builds each shortcut from a getter and a setter for one property. Transform shortcuts go through
 * OnTransform, which looks the object up again at every read and write; colour ones go through
 * OnColor, which checks a life token first; DOValue and To take callables from the caller. All end
 * in Tweener::Create, which also registers the tween. Values travel as TweenValue, so a getter,
 * its setter and the end value must use the same slots.
 */
#include <utility>

#include "engine/scene/SceneObject.h"
#include "engine/tween/IColorTarget.h"
#include "engine/tween/Tween.h"

// The DO... shortcuts of Tween: getters and setters on a target held weakly.

namespace engine {
namespace {

using Target = TweenTarget;

// A transform property of a target that may be destroyed: reads give zero
// and writes nothing once it is gone (the tween dies at its next tick).
template <class Get, class Set>
std::shared_ptr<Tweener> OnTransform(const Target& target, Get get, Set set, const TweenValue& end, float duration) {
    const Handle<SceneObject>& object = target.ObjectHandle();
    // The handle is captured by copy: target may be a temporary converted from the caller's
    // argument, gone long before the first tick.
    auto getter = [object, get]() -> TweenValue {
        SceneObject* o = object.Get();
        return o ? get(o->GetTransform()) : TweenValue{};
    };
    auto setter = [object, set](const TweenValue& value) {
        if (SceneObject* o = object.Get()) set(o->GetTransform(), value);
    };
    // The life comes from the target, not the object, so a tween made for a component follows that
    // component. The cast to Object settles the address before it becomes an untyped key;
    // KillTweensOf compares it with an Object pointer.
    return Tweener::Create(std::move(getter), std::move(setter), end, duration, target.Life(),
                           static_cast<const Object*>(object.Get()));
}

// Without an object or a parent this is 0, so world and local angles are then the same.
float ParentRotation(const SceneObject* object) {
    SceneObject* parent = object ? object->Parent() : nullptr;
    return parent ? parent->GetTransform().Rotation() : 0.0f;
}

std::shared_ptr<Tweener> OnColor(IColorTarget* target, bool alphaOnly, const TweenValue& end, float duration) {
    const auto* object = dynamic_cast<const Object*>(target);
    LifeTokenPtr token;
    // Three cases. A null target takes a dead token, so the tween ends at its first tick. A target
    // that is an Object lends its own token. One that is not has no token and counts as alive, so
    // its owner must keep it for as long as the tween runs.
    if (!target) token = TweenTarget(nullptr).Life();
    else if (object) token = object->Token();
    auto alive = [token] { return !token || token->alive; };
    Tweener::Getter getter = [target, alive, alphaOnly]() -> TweenValue {
        if (!target || !alive()) return {};
        Color c = target->GetColor();
        // A lone alpha goes into slot 0, not slot 3, to match AsFloat in the setter and the plain
        // float that DOFade passes as the end.
        return alphaOnly ? TweenValue(c.a) : TweenValue(c);
    };
    Tweener::Setter setter = [target, alive, alphaOnly](const TweenValue& value) {
        if (!target || !alive()) return;
        if (alphaOnly) {
            // The colour is read again at each write, so red, green and blue keep changes made
            // elsewhere: (1, 0, 0, 1) with a value of 0.5 becomes (1, 0, 0, 0.5).
            Color c = target->GetColor();
            c.a = value.AsFloat();
            target->SetColor(c);
        } else {
            target->SetColor(value.AsColor());
        }
    };
    return Tweener::Create(std::move(getter), std::move(setter), end, duration, std::move(token), object);
}

} // namespace

std::shared_ptr<Tweener> Tween::DOMove(const Target& target, Vec3 end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.Position()); },
        [](Transform& t, const TweenValue& v) { t.SetPosition(v.AsVec3()); }, end, duration);
}

// Only x is tweened. The setter reads the position afresh and replaces x, so at (1, 2, 3) a value
// of 4 writes (4, 2, 3), and DOMoveY or DOMoveZ can run on the same object at the same time.
std::shared_ptr<Tweener> Tween::DOMoveX(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.Position().x); },
        [](Transform& t, const TweenValue& v) {
            Vec3 p = t.Position();
            p.x = v.AsFloat();
            t.SetPosition(p);
        },
        end, duration);
}

// The float sits in slot 0 whatever the axis, so the setter takes AsFloat and puts it into y.
std::shared_ptr<Tweener> Tween::DOMoveY(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.Position().y); },
        [](Transform& t, const TweenValue& v) {
            Vec3 p = t.Position();
            p.y = v.AsFloat();
            t.SetPosition(p);
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOMoveZ(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.Position().z); },
        [](Transform& t, const TweenValue& v) {
            Vec3 p = t.Position();
            p.z = v.AsFloat();
            t.SetPosition(p);
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOLocalMove(const Target& target, Vec3 end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.LocalPosition()); },
        [](Transform& t, const TweenValue& v) { t.SetLocalPosition(v.AsVec3()); }, end, duration);
}

// Getter and setter must both use the local position; mixing in the world one would make the
// object jump by its parent's offset.
std::shared_ptr<Tweener> Tween::DOLocalMoveX(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.LocalPosition().x); },
        [](Transform& t, const TweenValue& v) {
            Vec3 p = t.LocalPosition();
            p.x = v.AsFloat();
            t.SetLocalPosition(p);
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOLocalMoveY(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.LocalPosition().y); },
        [](Transform& t, const TweenValue& v) {
            Vec3 p = t.LocalPosition();
            p.y = v.AsFloat();
            t.SetLocalPosition(p);
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOAnchorPos(const Target& target, Vec2 end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.AnchoredPosition()); },
        [](Transform& t, const TweenValue& v) { t.SetAnchoredPosition(v.AsVec2()); }, end, duration);
}

// y is taken at the moment of the write, so a DOAnchorPosY running beside this one is not undone.
std::shared_ptr<Tweener> Tween::DOAnchorPosX(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.AnchoredPosition().x); },
        [](Transform& t, const TweenValue& v) {
            t.SetAnchoredPosition({v.AsFloat(), t.AnchoredPosition().y});
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOAnchorPosY(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.AnchoredPosition().y); },
        [](Transform& t, const TweenValue& v) {
            t.SetAnchoredPosition({t.AnchoredPosition().x, v.AsFloat()});
        },
        end, duration);
}

std::shared_ptr<Tweener> Tween::DOScale(const Target& target, Vec3 end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.LocalScale()); },
        [](Transform& t, const TweenValue& v) { t.SetLocalScale(v.AsVec3()); }, end, duration);
}

// The start is still read per axis, so the scale becomes uniform only at the end: (1, 2, 1) going
// to 3 is (2, 2.5, 2) halfway.
std::shared_ptr<Tweener> Tween::DOScale(const Target& target, float end, float duration) {
    return DOScale(target, Vec3{end, end, end}, duration);
}

// Tweens the sum of the local and the parent's rotation and takes the parent's part off again when
// writing. With the parent at 30 and a local angle of 10 the start is 40, and an end of 90 writes
// 60. The parent is read at each step, so its turning meanwhile is made up for.
std::shared_ptr<Tweener> Tween::DORotate(const Target& target, float end, float duration) {
    return OnTransform(
        target,
        [object = target.ObjectHandle()](Transform& t) {
            return TweenValue(t.LocalRotation() + ParentRotation(object.Get()));
        },
        [object = target.ObjectHandle()](Transform& t, const TweenValue& v) {
            t.SetLocalRotation(v.AsFloat() - ParentRotation(object.Get()));
        },
        end, duration);
}

// Angles are blended as plain numbers, with no shortest way round: from 350 to 10 the value falls
// by 340.
std::shared_ptr<Tweener> Tween::DOLocalRotate(const Target& target, float end, float duration) {
    return OnTransform(
        target, [](Transform& t) { return TweenValue(t.LocalRotation()); },
        [](Transform& t, const TweenValue& v) { t.SetLocalRotation(v.AsFloat()); }, end, duration);
}

std::shared_ptr<Tweener> Tween::DOFade(IColorTarget* target, float endAlpha, float duration) {
    return OnColor(target, true, endAlpha, duration);
}

// Writes all four channels, alpha included, so a DOFade on the same target at the same time
// competes with it for alpha.
std::shared_ptr<Tweener> Tween::DOColor(IColorTarget* target, Color end, float duration) {
    return OnColor(target, false, end, duration);
}

// An empty getter reads as 0 and an empty setter does nothing. No life token is passed, so
// whatever the callables capture must stay valid until the tween is killed.
std::shared_ptr<Tweener> Tween::DOValue(std::function<float()> getter, std::function<void(float)> setter, float end,
                                        float duration) {
    Tweener::Getter get = [getter = std::move(getter)]() -> TweenValue { return getter ? getter() : 0.0f; };
    Tweener::Setter set = [setter = std::move(setter)](const TweenValue& v) {
        if (setter) setter(v.AsFloat());
    };
    return Tweener::Create(std::move(get), std::move(set), end, duration);
}

std::shared_ptr<Tweener> Tween::DOValue(float from, float to, float duration, std::function<void(float)> onValue) {
    // Shared by getter and setter, so the tween can read back the last value it wrote; before the
    // first write that is from.
    auto current = std::make_shared<float>(from);
    Tweener::Getter get = [current]() -> TweenValue { return *current; };
    Tweener::Setter set = [current, onValue = std::move(onValue)](const TweenValue& v) {
        *current = v.AsFloat();
        if (onValue) onValue(*current);
    };
    return Tweener::Create(std::move(get), std::move(set), to, duration);
}

// Both callables are passed on unwrapped, so neither may be empty. A null target leaves the tween
// without a life to follow or a key for KillTweensOf.
std::shared_ptr<Tweener> Tween::To(std::function<TweenValue()> getter, std::function<void(const TweenValue&)> setter,
                                   const TweenValue& end, float duration, const Object* target) {
    return Tweener::Create(std::move(getter), std::move(setter), end, duration, target ? target->Token() : nullptr,
                           target);
}

} // namespace engine
