#include "engine/platform/sdl/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

namespace {

// SDL_image reports success when its writes merely reached a buffer: on a
// full disk the file comes out cut short. A whole PNG ends with its IEND chunk.
bool EndsLikeAPng(const std::string& path) {
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    unsigned char tail[12] = {};
    bool ok = std::fseek(in, -12, SEEK_END) == 0 && std::fread(tail, 1, sizeof tail, in) == sizeof tail &&
              std::memcmp(tail, iend, sizeof iend) == 0;
    std::fclose(in);
    return ok;
}

// A cut-short picture is removed; anything but a regular file is left alone.
void RemoveBroken(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

} // namespace

bool SaveSurfaceAsPng(SDL_Surface* surface, const std::string& path) {
    if (!surface) return false;
    // The canvas may be drawn with alpha; a screenshot shows what a player sees.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    bool ok = rgb && IMG_SavePNG(rgb, path.c_str()) == 0;
    if (!ok) {
        Log::Error("Cannot write the screenshot '" + path + "': " + IMG_GetError());
    } else if (!EndsLikeAPng(path)) {
        ok = false;
        RemoveBroken(path);
        Log::Error("Cannot write the screenshot '" + path + "': the file came out incomplete (is the disk full?)");
    }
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
