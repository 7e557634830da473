#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/ui/CanvasViewport.h"
#include "engine/platform/PointerSink.h"

namespace engine {

Vec2 PointerMapping::WindowToCanvas(Vec2 point) const {
    // High-DPI screens draw more pixels than the window has points.
    Vec2 density{windowSize.x > 0 ? outputSize.x / windowSize.x : 1, windowSize.y > 0 ? outputSize.y / windowSize.y : 1};
    return CanvasViewport{outputSize, canvasSize}.ScreenToCanvas(point * density);
}

bool ForwardInputEvent(const SDL_Event& event, const PointerMapping& mapping, IPointerSink& sink) {
    auto at = [&](int x, int y) {
        // The centre of the pixel under the pointer.
        return mapping.WindowToCanvas({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
    };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        sink.OnPointerDown(at(event.button.x, event.button.y));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        sink.OnPointerUp(at(event.button.x, event.button.y));
        return true;
    case SDL_MOUSEMOTION:
        sink.OnPointerMove(at(event.motion.x, event.motion.y));
        return true;
    case SDL_MOUSEWHEEL: {
        float amount = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
        if (amount == 0) return false;
        sink.OnWheel(amount);
        return true;
    }
    case SDL_TEXTINPUT:
        sink.OnTextInput(event.text.text);
        return true;
    case SDL_KEYDOWN:
        sink.OnKey(static_cast<int>(event.key.keysym.sym));
        return true;
    default:
        return false;
    }
}

} // namespace engine
