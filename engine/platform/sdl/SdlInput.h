#pragma once
#include <optional>

#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

union SDL_Event;

namespace engine {

class IPointerSink;

// How window points relate to the canvas at the moment an event arrives.
struct PointerMapping {
    Vec2 windowSize; // points, as SDL reports mouse positions
    Vec2 outputSize; // drawable pixels
    Vec2 canvasSize{720, 1280};

    Vec2 WindowToCanvas(Vec2 point) const;
};

// Hands a mouse, wheel, text, key or paste event to `sink`, positions in
// canvas units; other events (and keys the UI ignores) are not passed on. Only the left button (or a touch, which
// SDL reports as one) presses. Returns whether the event was passed on.
bool ForwardInputEvent(const SDL_Event& event, const PointerMapping& mapping, IPointerSink& sink);

// The UI's key for an SDL key code, by the key's meaning in the keyboard
// layout (SDLK_m is M wherever it sits); nothing for keys the UI ignores.
std::optional<Key> KeyFromSdl(int sdlKey);

} // namespace engine
