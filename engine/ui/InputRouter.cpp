/*
 * Turns pointer and keyboard events into calls on UI components. A pointer press fixes its press,
 * click and drag handlers from one hit test, and later moves and the release go to those handlers
 * wherever the pointer is. They are held by handle and checked before each call, because any
 * callback may disable or destroy another. Text and keys go to the focused field first; a shortcut
 * key is turned into an ordinary click, so it obeys the same hit-testing.
 */
#include "engine/ui/InputRouter.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

// The nearest object from `object` upwards with a live handler of kind I.
template <class I>
SceneObject* NearestHandlerObject(SceneObject* object) {
    // Disabled handlers don't stop the climb: a parent with a live one gets the event instead.
    for (SceneObject* o = object; o; o = o->Parent()) {
        if (FindLiveHandler<I>(o)) return o;
    }
    return nullptr;
}

template <class I>
Component* NearestHandler(SceneObject* object) {
    return FindLiveHandler<I>(NearestHandlerObject<I>(object));
}

// Every live handler of kind I on `object`, in component order.
template <class I>
std::vector<Handle<Component>> HandlersOn(const SceneObject* object) {
    std::vector<Handle<Component>> out;
    if (!object) return out;
    for (const auto& c : object->Components()) {
        if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroying()) out.emplace_back(c.get());
    }
    return out;
}

// Checked at delivery, not just at the press, since the component may have been disabled or
// destroyed in between.
template <class I>
I* Live(const Handle<Component>& handle) {
    Component* c = handle.Get();
    if (!c || !c->IsActiveAndEnabled() || c->IsDestroying()) return nullptr;
    return dynamic_cast<I*>(c);
}

// Calls `deliver` on each handler still live; a handler may destroy the others.
template <class I, class F>
void Each(const std::vector<Handle<Component>>& handlers, F&& deliver) {
    // A callback may re-enter the router and clear or replace the member list passed in; the copy
    // keeps this loop valid.
    auto snapshot = handlers;
    for (const auto& handle : snapshot) {
        if (auto* handler = Live<I>(handle)) deliver(handler);
    }
}

template <class I>
bool AnyLive(const std::vector<Handle<Component>>& handlers) {
    for (const auto& handle : handlers)
        if (Live<I>(handle)) return true;
    return false;
}

bool Holds(const std::vector<Handle<Component>>& handlers, const Component* c) {
    for (const auto& handle : handlers)
        if (handle.Get() == c) return true;
    return false;
}

SceneObject* ObjectOf(Graphic* g) { return g ? g->GetGameObject() : nullptr; }

} // namespace

void InputRouter::Post(InputEvent event) { queue.push_back(std::move(event)); }

void InputRouter::ProcessQueued() {
    // Events a handler posts wait for the next frame.
    std::deque<InputEvent> now;
    // Emptying the queue before dispatching also keeps a handler that posts on every event from
    // looping forever.
    now.swap(queue);
    for (const InputEvent& e : now) Dispatch(e);
}

void InputRouter::Dispatch(const InputEvent& e) {
    switch (e.type) {
    case InputEvent::Type::PointerDown: PointerDown(e.position); break;
    case InputEvent::Type::PointerMove: PointerMove(e.position); break;
    case InputEvent::Type::PointerUp: PointerUp(e.position); break;
    case InputEvent::Type::Wheel: Wheel(e.position, e.wheel); break;
    case InputEvent::Type::Text: TextInput(e.text); break;
    case InputEvent::Type::Key: KeyPress(e.key, e.repeat); break;
    case InputEvent::Type::Paste: Paste(e.text); break;
    }
}

PointerEvent InputRouter::MakeEvent(Vec2 position) const {
    PointerEvent e;
    e.position = position;
    // Callers build the event while `down` and `lastPosition` still hold the earlier state.
    // Pressed at (10, 10), last at (14, 10) and now at (20, 10), it has a delta of (6, 0) and a
    // press position of (10, 10).
    e.pressPosition = down ? pressPosition : position;
    e.delta = position - lastPosition;
    return e;
}

std::vector<Graphic*> InputRouter::RaycastAll(Vec2 position) const {
    std::vector<Graphic*> out;
    auto entries = ui.CollectDrawOrder();
    // Entries come in drawing order, so walking backwards meets the topmost first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->hittable || !it->graphic->RaycastTarget()) continue;
        if (it->clipped && !it->clip.Contains(position)) continue;
        if (it->graphic->HitTest(position, it->world)) out.push_back(it->graphic);
    }
    return out;
}

Graphic* InputRouter::Raycast(Vec2 position) const {
    auto entries = ui.CollectDrawOrder();
    // The same tests as in RaycastAll, stopping at the first hit; the two must change together.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->hittable || !it->graphic->RaycastTarget()) continue;
        if (it->clipped && !it->clip.Contains(position)) continue;
        if (it->graphic->HitTest(position, it->world)) return it->graphic;
    }
    return nullptr;
}

void InputRouter::PointerDown(Vec2 position) {
    // A down without its up (a lost window focus) ends the old press first.
    if (down) PointerUp(lastPosition);
    SceneObject* hit = ObjectOf(Raycast(position));
    // Found before the old edit ends, because the click handlers tell whether the press landed on
    // the focused field itself.
    SceneObject* clickAt = NearestHandlerObject<IPointerClickHandler>(hit);
    Handlers clicks = HandlersOn<IPointerClickHandler>(clickAt);
    // Pressing anything but the focused field ends its edit.
    if (InputField* field = focused.Get(); field && !Holds(clicks, field)) field->DeactivateInputField();

    // State is complete before OnPointerDown runs, so a handler that calls back into the router
    // finds a consistent press.
    down = true;
    dragging = false;
    pressPosition = position;
    lastPosition = position;
    clickEligible = true;
    clickObject = Handle<SceneObject>(clickAt);
    clickHandlers = std::move(clicks);
    SceneObject* pressAt = NearestHandlerObject<IPointerPressHandler>(hit);
    pressObject = Handle<SceneObject>(pressAt);
    pressHandlers = HandlersOn<IPointerPressHandler>(pressAt);
    SceneObject* dragAt = NearestHandlerObject<IDragHandler>(hit);
    dragObject = Handle<SceneObject>(dragAt);
    dragHandlers = HandlersOn<IDragHandler>(dragAt);
    pressInside = true;
    PointerEvent e = MakeEvent(position);
    Each<IPointerPressHandler>(pressHandlers, [&](IPointerPressHandler* press) { press->OnPointerDown(e); });
}

void InputRouter::PointerMove(Vec2 position) {
    if (!down) {
        lastPosition = position;
        return;
    }
    PointerEvent e = MakeEvent(position);
    if (!dragging && !dragHandlers.empty()) {
        Vec2 moved = position - pressPosition;
        // With the default threshold of 10, a move of (6, 8) is exactly 10 long and starts the
        // drag.
        if (std::hypot(moved.x, moved.y) >= dragThreshold) {
            dragging = true;
            clickEligible = false;
            Each<IDragHandler>(dragHandlers, [&](IDragHandler* drag) { drag->OnBeginDrag(e); });
            // The drag takes the press over: the pressed controls that do
            // not drag let go.
            Handlers letGo, keep;
            // A component that handles both press and drag keeps its press and gets OnPointerUp at
            // the release; the others get it now, once.
            for (auto& handle : pressHandlers) (Holds(dragHandlers, handle.Get()) ? keep : letGo).push_back(handle);
            pressHandlers = std::move(keep);
            if (pressHandlers.empty()) pressObject.Reset();
            Each<IPointerPressHandler>(letGo, [&](IPointerPressHandler* press) { press->OnPointerUp(e); });
        }
    }
    // The move that starts a drag delivers OnBeginDrag and then OnDrag.
    if (dragging) Each<IDragHandler>(dragHandlers, [&](IDragHandler* drag) { drag->OnDrag(e); });
    if (AnyLive<IPointerPressHandler>(pressHandlers)) {
        // Compares handler objects, not graphics, so passing over a child of the pressed control
        // still counts as inside.
        bool inside = NearestHandlerObject<IPointerPressHandler>(ObjectOf(Raycast(position))) == pressObject.Get();
        if (inside != pressInside) {
            pressInside = inside;
            Each<IPointerPressHandler>(pressHandlers,
                                       [&](IPointerPressHandler* press) { press->OnPressInside(inside); });
        }
    }
    lastPosition = position;
}

void InputRouter::PointerUp(Vec2 position) {
    if (!down) return;
    // A release somewhere new is first handled as a move, so it can still start a drag, and so
    // cancel the click, or update the inside state.
    if (position.x != lastPosition.x || position.y != lastPosition.y) PointerMove(position);
    // Built before `down` is cleared, or the press position would be lost.
    PointerEvent e = MakeEvent(position);
    down = false;
    lastClicked = nullptr;
    Each<IPointerPressHandler>(pressHandlers, [&](IPointerPressHandler* press) { press->OnPointerUp(e); });
    if (clickEligible && AnyLive<IPointerClickHandler>(clickHandlers)) {
        // Tested again after OnPointerUp, whose handlers may have changed the scene. The click
        // counts only if the release finds the object that was pressed.
        SceneObject* now = NearestHandlerObject<IPointerClickHandler>(ObjectOf(Raycast(position)));
        if (now && now == clickObject.Get()) {
            lastClicked = now;
            Each<IPointerClickHandler>(clickHandlers, [&](IPointerClickHandler* click) { click->OnPointerClick(e); });
        }
    }
    if (dragging) Each<IDragHandler>(dragHandlers, [&](IDragHandler* drag) { drag->OnEndDrag(e); });
    dragging = false;
    pressHandlers.clear();
    clickHandlers.clear();
    dragHandlers.clear();
    pressObject.Reset();
    clickObject.Reset();
    dragObject.Reset();
    lastPosition = position;
}

SceneObject* InputRouter::Click(Vec2 position) {
    PointerDown(position);
    PointerUp(position);
    // Taken and cleared at once, so the pointer isn't kept beyond this call.
    SceneObject* clicked = lastClicked;
    lastClicked = nullptr;
    return clicked;
}

Vec2 InputRouter::CentreOf(SceneObject* node) {
    if (!node) return {};
    const Transform& t = node->GetTransform();
    if (!t.HasRect()) return t.Position().xy();
    return t.TransformPoint(t.Rect().Center());
}

SceneObject* InputRouter::ClickCentre(SceneObject* node) {
    if (!node) return nullptr;
    return Click(CentreOf(node));
}

void InputRouter::Wheel(Vec2 position, Vec2 notches) {
    // Unlike presses and clicks, the wheel goes to a single component.
    Component* c = NearestHandler<IScrollHandler>(ObjectOf(Raycast(position)));
    if (!c) return;
    PointerEvent e = MakeEvent(position);
    e.scrollDelta = notches;
    dynamic_cast<IScrollHandler*>(c)->OnScroll(e);
}

void InputRouter::SetFocus(InputField* field) {
    InputField* old = focused.Get();
    if (old == field) return;
    // Stored before either call: the old field then sees it no longer holds the focus and doesn't
    // clear it, and the new field's own SetFocus returns early.
    focused = Handle<InputField>(field);
    if (old) old->DeactivateInputField();
    if (field) field->ActivateInputField();
}

void InputRouter::TextInput(const std::string& utf8) {
    if (InputField* field = focused.Get()) field->OnTextInput(utf8);
}

void InputRouter::KeyPress(Key key, bool repeat) {
    if (InputField* field = focused.Get()) {
        // The field takes every key, even ones it ignores, so shortcuts and keyPressed stay silent
        // during an edit.
        field->OnKey(key);
        return;
    }
    if (repeat) return;
    // A refused shortcut uses the key up as well; keyPressed gets it only when no live shortcut
    // was drawn.
    if (PressShortcut(key) != ShortcutResult::None) return;
    keyPressed.Invoke(key);
}

InputRouter::ShortcutResult InputRouter::PressShortcut(Key key) {
    auto entries = ui.CollectDrawOrder();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        SceneObject* control = it->graphic->GetGameObject();
        auto* shortcut = control->GetComponent<KeyShortcut>();
        // A disabled shortcut is passed over, so one drawn beneath it can still answer.
        if (!shortcut || shortcut->key != key || !shortcut->IsActiveAndEnabled()) continue;
        // Only the topmost counts: a covered close button must not let the
        // key reach a window beneath it.
        Vec2 at = CentreOf(control);
        SceneObject* hit = ObjectOf(Raycast(at));
        // A hit on a child, such as a label on a button, counts as the control.
        if (!hit || (hit != control && !hit->IsChildOf(control))) return ShortcutResult::Refused;
        Click(at);
        // Says the click was sent, not that a handler took it.
        return ShortcutResult::Pressed;
    }
    return ShortcutResult::None;
}

void InputRouter::Paste(const std::string& utf8) {
    if (InputField* field = focused.Get()) field->Paste(utf8);
}

} // namespace engine
