#pragma once
#include "engine/core/Math.h"

namespace engine {

// One pointer event, positions in canvas units (y up, origin at the centre).
struct PointerEvent {
    Vec2 position;
    Vec2 pressPosition; // where the pointer went down
    Vec2 delta;         // since the previous pointer event
    Vec2 scrollDelta;   // wheel notches; y > 0 turns the wheel away from the user
};

// Components receive pointer events through these. The router hands each
// event to the nearest object, from the hit graphic upwards, that carries an
// active and enabled component implementing the interface.
class IPointerPressHandler {
public:
    virtual ~IPointerPressHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
    // Always follows a down on the same handler (also when the press is
    // taken over by a drag or the pointer left it).
    virtual void OnPointerUp(const PointerEvent&) {}
    // While held: whether the pointer is still over this handler.
    virtual void OnPressInside(bool) {}
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    // Down and up on the same handler without a drag in between.
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent& e) = 0;
    virtual void OnEndDrag(const PointerEvent&) {}
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(const PointerEvent& e) = 0;
};

// Editing keys a focused input field understands.
enum class Key { Backspace, Delete, Enter, Escape, Tab, Left, Right, Home, End };

} // namespace engine
