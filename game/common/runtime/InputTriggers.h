#pragma once
#include <limits>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace KestinCommon {

// Fires onDoubleClick for a click that comes within durationThreshold
// seconds (scaled game time) of the click before it. A click that ends a
// long press (a LongPressTrigger on the same object fired) is not a click.
class DoubleClickTrigger : public engine::Component,
                           public engine::IPointerPressHandler,
                           public engine::IPointerClickHandler {
public:
    float durationThreshold = 0.1f;
    engine::Event<> onDoubleClick;
    bool doubleClickTriggered = false;

    void Fields(engine::FieldBinder& b) override;
    void OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerClick(const engine::PointerEvent& e) override;

private:
    // Never clicked: so a first click right after the start is no double click.
    float lastClickTime = -std::numeric_limits<float>::infinity();
};

// Fires onLongPress once per press held longer than `duration` seconds
// (scaled game time); with BothClick a plain click fires it too. The click
// that ends a press which already fired does not fire again.
class LongPressTrigger : public engine::Component,
                         public engine::IPointerPressHandler,
                         public engine::IPointerClickHandler {
public:
    float duration = 0.2f;
    engine::Event<> onLongPress;
    bool longPressTriggered = false;
    bool BothClick = false;

    void Fields(engine::FieldBinder& b) override;
    void OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerUp(const engine::PointerEvent& e) override;
    // The pointer left the control: the press no longer counts.
    void OnPressInside(bool inside) override;
    void OnPointerClick(const engine::PointerEvent& e) override;
    void Update() override;

private:
    bool isPointerDown = false;
    float timePressStarted = 0;
};

} // namespace KestinCommon
