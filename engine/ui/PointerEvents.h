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

// Keys the UI hears of. A focused input field takes every key (it knows the
// editing ones); otherwise a key presses the control bound to it (see
// KeyShortcut) or goes to the router's keyPressed listeners.
enum class Key {
    Backspace,
    Delete,
    Enter,
    Escape,
    Tab,
    Left,
    Right,
    Home,
    End,
    Up,
    Down,
    Space,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

} // namespace engine
