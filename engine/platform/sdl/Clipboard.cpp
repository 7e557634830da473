/*
 * Uses SDL's clipboard while its video subsystem runs, and a string of this process otherwise.
 */
#include "engine/platform/sdl/Clipboard.h"

#include <SDL.h>

namespace engine {
namespace {
std::string& LocalClipboard() {
    static std::string text;
    return text;
}
} // namespace

std::string GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return LocalClipboard();
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

void SetClipboardText(const std::string& text) {
    // Written in both cases, so text copied while video runs can still be pasted after it stops.
    LocalClipboard() = text;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(text.c_str());
}

} // namespace engine
