#include "engine/platform/sdl/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/Log.h"

namespace engine {

bool SaveSurfaceAsPng(SDL_Surface* surface, const std::string& path) {
    if (!surface) return false;
    // The canvas may be drawn with alpha; a screenshot shows what a player sees.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    bool ok = rgb && IMG_SavePNG(rgb, path.c_str()) == 0;
    if (!ok) Log::Error("Cannot write the screenshot '" + path + "': " + IMG_GetError());
    if (rgb) SDL_FreeSurface(rgb);
    return ok;
}

bool SaveRendererAsPng(SDL_Renderer* renderer, const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
    if (!ok) Log::Error(std::string("Cannot read the window's pixels back: ") + SDL_GetError());
    ok = ok && SaveSurfaceAsPng(surface, path);
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace engine
