#pragma once
#include <string>

#include "engine/core/Math.h"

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
    // An SDL key code (SDLK_BACKSPACE, SDLK_v, ...); modifiers from
    // SDL_GetModState(). `repeat`: the key is held and the system repeats it.
    virtual void OnKey(int sdlKey, bool repeat) = 0;
};

// The sink the window feeds; null drops the events. Not owned.
void SetPointerSink(IPointerSink* sink);
IPointerSink* GetPointerSink();

} // namespace engine
