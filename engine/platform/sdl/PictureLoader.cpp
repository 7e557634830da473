#include "engine/platform/sdl/PictureLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/assets/AssetStore.h"

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool EndsWith(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

// SDL_image leaks the parse of an SVG without a size, and would only report
// "zero size" anyway; this catches garbage and cut files before it.
bool SvgHasSize(const std::string& bytes) {
    std::size_t open = bytes.find("<svg");
    if (open == std::string::npos) return false;
    std::size_t close = bytes.find('>', open);
    if (close == std::string::npos) return false;
    std::string_view tag(bytes.data() + open, close - open);
    auto has = [&](const char* attribute) { return tag.find(attribute) != std::string_view::npos; };
    return (has("width") && has("height")) || has("viewBox");
}

SDL_RWops* Reader(const std::string& bytes) { return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())); }

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("cannot decode the picture '" + path + "': " + why);
}

} // namespace

std::shared_ptr<Picture> DecodePicture(const std::string& bytes, const std::string& path, float svgScale) {
    if (bytes.empty()) Fail(path, "the file is empty");
    SDL_RWops* probe = Reader(bytes);
    bool svg = EndsWith(path, ".svg") || IMG_isSVG(probe);
    SDL_RWclose(probe);

    SurfacePtr loaded;
    if (svg) {
        if (!SvgHasSize(bytes)) Fail(path, "no <svg> element with a width and height or a viewBox");
        // The SVG readers leave the stream open.
        SDL_RWops* in = Reader(bytes);
        loaded.reset(IMG_LoadSVG_RW(in));
        if (loaded && svgScale > 0 && std::fabs(svgScale - 1) > 1e-4f) {
            int w = std::max(1, static_cast<int>(std::lround(loaded->w * svgScale)));
            int h = std::max(1, static_cast<int>(std::lround(loaded->h * svgScale)));
            SDL_RWseek(in, 0, RW_SEEK_SET);
            loaded.reset(IMG_LoadSizedSVG_RW(in, w, h));
        }
        SDL_RWclose(in);
    } else {
        loaded.reset(IMG_Load_RW(Reader(bytes), 1));
    }
    if (!loaded) Fail(path, IMG_GetError());
    if (loaded->w <= 0 || loaded->h <= 0) Fail(path, "it has no pixels");

    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) Fail(path, SDL_GetError());

    auto picture = std::make_shared<Picture>();
    picture->width = rgba->w;
    picture->height = rgba->h;
    picture->path = path;
    picture->pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y) std::memcpy(picture->pixels.data() + y * row, src + y * rgba->pitch, row);
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    return picture;
}

void RegisterPictureLoader(AssetStore& store, float svgScale) {
    store.RegisterLoader<Picture>({".svg", ".png"}, [svgScale](const std::string& bytes, const std::string& path) {
        return DecodePicture(bytes, path, svgScale);
    });
}

} // namespace engine
