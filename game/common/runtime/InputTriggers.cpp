/*
 * Recognises double clicks and long presses from pointer events and game time, raising an event
 * for each. Both triggers may sit on one object: the double click then ignores the click that ends
 * a long press, reading the flag the other keeps until the next press.
 */
#include "game/common/runtime/InputTriggers.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

namespace {

float Now() { return static_cast<float>(engine::Time::GameTime()); }

} // namespace

void DoubleClickTrigger::Fields(engine::FieldBinder& b) { b("durationThreshold", durationThreshold); }

void DoubleClickTrigger::OnPointerDown(const engine::PointerEvent&) { doubleClickTriggered = false; }

void DoubleClickTrigger::OnPointerClick(const engine::PointerEvent&) {
    if (auto* longPress = GetGameObject()->GetComponent<LongPressTrigger>(); longPress && longPress->longPressTriggered)
        return;
    float now = Now();
    // With a threshold of 0.3, clicks at 1.0 and 1.2 make a double click; one at 1.4 is 0.4 after
    // the first and starts a new count.
    if (now - lastClickTime < durationThreshold) {
        // The click time stays: further quick clicks count as double clicks too.
        doubleClickTriggered = true;
        onDoubleClick.Invoke();
    } else {
        lastClickTime = now;
    }
}

void LongPressTrigger::Fields(engine::FieldBinder& b) {
    b("duration", duration);
    b("BothClick", BothClick);
}

void LongPressTrigger::OnPointerDown(const engine::PointerEvent&) {
    timePressStarted = Now();
    isPointerDown = true;
    longPressTriggered = false;
}

void LongPressTrigger::OnPointerUp(const engine::PointerEvent&) { isPointerDown = false; }

void LongPressTrigger::OnPressInside(bool inside) {
    // Leaving the area cancels the hold for good; coming back does not resume it, since only a new
    // press sets the flag.
    if (!inside) isPointerDown = false;
}

void LongPressTrigger::OnPointerClick(const engine::PointerEvent&) {
    // The press already fired as a long press: its release is not a second one.
    if (BothClick && !longPressTriggered) onLongPress.Invoke();
}

void LongPressTrigger::Update() {
    if (!isPointerDown || longPressTriggered) return;
    if (Now() - timePressStarted > duration) {
        // Set before the listeners run, and checked above, so one press fires once however long it
        // is held.
        longPressTriggered = true;
        onLongPress.Invoke();
    }
}

} // namespace KestinCommon
