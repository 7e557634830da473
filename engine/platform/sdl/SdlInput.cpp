/*
 * Translates SDL events into calls on a pointer sink. Mouse positions pass through the
 * window-to-canvas mapping first, while key codes go through a lookup that yields nothing for keys
 * without a counterpart. The result is true when the sink was called and false when the event was
 * left alone, so a caller can tell the two apart.
 */
#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/platform/Clipboard.h"
#include "engine/platform/PointerSink.h"
#include "engine/ui/CanvasViewport.h"

namespace engine {

Vec2 PointerMapping::WindowToCanvas(Vec2 point) const {
    // High-DPI screens draw more pixels than the window has points.
    Vec2 density{windowSize.x > 0 ? outputSize.x / windowSize.x : 1,
                 windowSize.y > 0 ? outputSize.y / windowSize.y : 1};
    // Scaling comes first because the viewport works in output pixels: with 2000 pixels across a
    // 1000-point window, x = 10.5 becomes 21.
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
    case SDL_MOUSEMOTION: sink.OnPointerMove(at(event.motion.x, event.motion.y)); return true;
    case SDL_MOUSEWHEEL: {
        float amount = event.wheel.preciseY;
        // SDL negates the amounts when the direction is flipped, so negating again gives both
        // settings the same sign.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
        // A purely sideways scroll has no vertical amount and ends here.
        if (amount == 0) return false;
        sink.OnWheel(amount);
        return true;
    }
    case SDL_TEXTINPUT: sink.OnTextInput(event.text.text); return true;
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = event.key.keysym.sym;
        const Uint16 mods = event.key.keysym.mod;
        // Tested before the key lookup, which would otherwise report Ctrl+V as a plain letter and
        // drop Insert. Auto-repeat is not filtered, so holding the keys pastes repeatedly.
        if ((sym == SDLK_v && (mods & KMOD_CTRL)) || (sym == SDLK_INSERT && (mods & KMOD_SHIFT))) {
            sink.OnPaste(GetClipboardText());
            return true;
        }
        std::optional<Key> key = KeyFromSdl(sym);
        if (!key) return false;
        sink.OnKey(*key, event.key.repeat != 0);
        return true;
    }
    default: return false;
    }
}

std::optional<Key> KeyFromSdl(int sdlKey) {
    switch (sdlKey) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_SPACE: return Key::Space;
    default: break;
    }
    // Needs the letters in Key to be consecutive from A, as SDL's are: SDLK_c is two past SDLK_a,
    // giving Key::A + 2. The same holds for F1 to F12 below.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (sdlKey - SDLK_a));
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sdlKey - SDLK_F1));
    return std::nullopt;
}

} // namespace engine
