/*
 * Carries clipboard text between SDL and std::string.
 */
#include "engine/platform/sdl/SdlClipboard.h"

#include <SDL.h>

namespace engine {

std::string SdlClipboard::Text() const {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    // SDL hands out its own allocation, so it is freed once copied.
    SDL_free(text);
    return result;
}

void SdlClipboard::SetText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

} // namespace engine
