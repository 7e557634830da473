#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Component;
class Graphic;
class InputField;
class SceneObject;
class UISystem;

// One input event from the platform. Positions are canvas units (see
// CanvasViewport for the conversion from screen pixels).
struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Wheel, Text, Key, Paste };
    Type type = Type::PointerMove;
    Vec2 position;
    Vec2 wheel;       // notches, for Wheel
    std::string text; // UTF-8, for Text and Paste
    engine::Key key = engine::Key::Enter;
    bool repeat = false; // a key held down, repeating
};

// Routes the pointer and the keyboard to the UI. The pointer's target is the
// topmost raycast-target graphic under it among hit-tester layers, in
// exactly the drawing order; each event then goes to the nearest object
// from that graphic upwards with a live handler for it, and to every live
// handler component on that object, in component order. A press turns into a
// drag once the pointer moves `dragThreshold` units with a drag handler
// found; the press then ends without a click.
//
// The direct calls act at once (tests, automation); Post queues platform
// events for the next frame's input step.
class InputRouter {
public:
    explicit InputRouter(UISystem& system) : ui(system) {}

    float dragThreshold = 10;

    void Post(InputEvent event);
    // Handles everything posted so far; the input frame step calls it.
    void ProcessQueued();

    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    // Down and up at one place; returns the object whose click handler took
    // the click (also a non-interactable button that ignored it), or null.
    SceneObject* Click(Vec2 position);
    // Clicks the centre of `node`'s rectangle through the same hit-testing,
    // so a covered node does not get it. Returns as Click.
    SceneObject* ClickCentre(SceneObject* node);
    void Wheel(Vec2 position, Vec2 notches);

    // To the focused input field, if any.
    void TextInput(const std::string& utf8);
    void Paste(const std::string& utf8);

    // A key goes to the focused input field when there is one. Otherwise it
    // presses its KeyShortcut control, and when none is on screen it goes to
    // keyPressed. A repeat (the key held down) only reaches the field, so a
    // held key acts once.
    void KeyPress(Key key, bool repeat = false);
    // Raised for the keys nothing on screen took.
    Event<Key> keyPressed;

    enum class ShortcutResult {
        None,    // no live shortcut for the key is drawn
        Pressed, // the topmost one was clicked
        Refused, // the topmost one is covered: nothing happened
    };
    ShortcutResult PressShortcut(Key key);

    // The graphic that would catch the pointer at `position`, or null.
    Graphic* Raycast(Vec2 position) const;
    // Every graphic that would, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 position) const;
    // Centre of `node`'s rectangle in canvas units (its position without one).
    static Vec2 CentreOf(SceneObject* node);

    InputField* Focused() const { return focused.Get(); }
    // Ends the edit of the field focused before.
    void SetFocus(InputField* field);

    bool IsPointerDown() const { return down; }
    Vec2 PointerPosition() const { return lastPosition; }

private:
    void Dispatch(const InputEvent& e);
    PointerEvent MakeEvent(Vec2 position) const;

    UISystem& ui;
    std::deque<InputEvent> queue;
    engine::Handle<InputField> focused;
    // A press goes to one object, the nearest with a handler, and there to
    // every live component implementing the interface (a button and a
    // double-click trigger on one control both hear it).
    using Handlers = std::vector<engine::Handle<Component>>;
    Handlers pressHandlers;
    Handlers clickHandlers;
    Handlers dragHandlers;
    engine::Handle<SceneObject> pressObject;
    engine::Handle<SceneObject> clickObject;
    engine::Handle<SceneObject> dragObject;
    bool down = false;
    bool dragging = false;
    bool clickEligible = false;
    bool pressInside = false;
    Vec2 pressPosition;
    Vec2 lastPosition;
    SceneObject* lastClicked = nullptr;
};

} // namespace engine
