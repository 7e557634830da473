/*
 * Ties one tween to the object's enable and disable callbacks, using the bound tween or else the
 * first found among the children in Awake; without one, both callbacks do nothing.
 */
#include "game/tree/UIAnim.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"

void UIAnim::Fields(engine::FieldBinder& b) { b("tweenAnimation", tweenAnimation); }

void UIAnim::Awake() {
    if (!tweenAnimation)
        tweenAnimation = engine::Handle<engine::TweenAnimation>(
            GetGameObject()->GetComponentInChildren<engine::TweenAnimation>(true));
}

void UIAnim::OnEnable() {
    if (auto* tween = tweenAnimation.Get()) tween->DORestart();
}

void UIAnim::OnDisable() {
    if (auto* tween = tweenAnimation.Get()) tween->DOPlayBackwards();
}
