#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// Where the platform layer hands what the player does with mouse and
// keyboard. Positions are in canvas units (y up, origin at the centre of the
// reference canvas), already mapped back through the letterbox.
class IPointerSink {
public:
    virtual ~IPointerSink() = default;
    virtual void OnPointerDown(Vec2 canvas) = 0;
    virtual void OnPointerUp(Vec2 canvas) = 0;
    virtual void OnPointerMove(Vec2 canvas) = 0;
    // Positive scrolls up (away from the player).
    virtual void OnWheel(float amount) = 0;
    // Typed text, UTF-8, after the keyboard layout and input method.
    virtual void OnTextInput(const std::string& text) = 0;
    // A key the UI knows, by its meaning in the keyboard layout. `repeat`:
    // the key is held and the system repeats it.
    virtual void OnKey(Key key, bool repeat) = 0;
    // The paste shortcut (Ctrl+V, Shift+Insert), with the clipboard's text.
    virtual void OnPaste(const std::string& text) = 0;
};

// The sink the window feeds; null drops the events. Not owned.
void SetPointerSink(IPointerSink* sink);
IPointerSink* GetPointerSink();

} // namespace engine
