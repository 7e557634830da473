#include "engine/platform/sdl/Screenshot.h"

#include <SDL.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The fastest compression and no row filters: a screenshot comes out
// larger than it could, in a fraction of the time, with the same pixels.
// Only trivially destructible locals here: libpng reports errors by longjmp.
bool WritePng(const SDL_Surface& rgb, std::FILE* out, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG could not be written";
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.w), static_cast<png_uint_32>(rgb.h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgb.h; ++y)
        png_write_row(png, static_cast<png_const_bytep>(rgb.pixels) + static_cast<std::ptrdiff_t>(y) * rgb.pitch);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool SaveSurfaceAsPng(SDL_Surface* surface, const std::string& path) {
    if (!surface) return false;
    // The canvas may be drawn with alpha; a screenshot shows what a player sees.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    std::string error;
    bool ok = false;
    if (!rgb) {
        error = SDL_GetError();
    } else if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        ok = WritePng(*rgb, out, error);
        // A full disk shows only when the buffered rest is written.
        if (std::fflush(out) != 0 || std::ferror(out)) {
            if (ok) error = std::strerror(errno);
            ok = false;
        }
        if (std::fclose(out) != 0 && ok) {
            error = std::strerror(errno);
            ok = false;
        }
    } else {
        error = std::strerror(errno);
    }
    if (ok && !EndsLikeAPng(path)) {
        ok = false;
        error = "the file came out incomplete (is the disk full?)";
    }
    if (!ok) {
        RemoveBroken(path);
        Log::Error("Cannot write the screenshot '" + path + "': " + error);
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
