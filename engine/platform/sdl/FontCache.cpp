#include "engine/platform/sdl/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

// A scale tween on a text would otherwise open a face per frame's size; a
// small window shows each font size at a size of its own.
constexpr std::size_t MaxOpenSizes = 40;

} // namespace

std::string DefaultFontPath() {
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

FontCache::FontCache(std::string fontPath) : path(fontPath.empty() ? DefaultFontPath() : std::move(fontPath)) {
    ready = TTF_Init() == 0;
    if (!ready) {
        Log::Error(std::string("Text is off: SDL_ttf did not start: ") + TTF_GetError());
        reported = true;
    }
}

FontCache::~FontCache() {
    // Faces are closed first, while SDL_ttf is still running.
    for (auto& [size, entry] : fonts) TTF_CloseFont(entry.font);
    if (ready) TTF_Quit();
}

TTF_Font* FontCache::Get(int pixelSize) { return Open(std::clamp(pixelSize, MinSize, MaxSize) * Steps); }

TTF_Font* FontCache::GetAt(float pixelSize) {
    if (!(pixelSize > 0)) return nullptr;
    const long steps = std::lround(std::min(pixelSize, static_cast<float>(MaxSize)) * Steps);
    return Open(static_cast<int>(std::clamp<long>(steps, MinSize * Steps, MaxSize * Steps)));
}

TTF_Font* FontCache::Open(int steps) {
    if (!ready) return nullptr;
    ++uses;
    if (auto it = fonts.find(steps); it != fonts.end()) {
        it->second.lastUse = uses;
        return it->second.font;
    }
    // A face's pixel size is its points times dpi / 72: eighths of a pixel
    // are points at 9 dpi. Whole sizes open as they always have.
    TTF_Font* font = nullptr;
    if (!path.empty())
        font = steps % Steps == 0 ? TTF_OpenFont(path.c_str(), steps / Steps)
                                  : TTF_OpenFontDPI(path.c_str(), steps, 72 / Steps, 72 / Steps);
    if (!font) {
        if (!reported) {
            Log::Error(path.empty() ? std::string("Text is off: no font file found (install fonts-dejavu-core)")
                                    : "Text is off: cannot open the font '" + path + "': " + TTF_GetError());
            reported = true;
        }
        return nullptr;
    }
    if (fonts.size() >= MaxOpenSizes) {
        auto oldest = std::min_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        if (oldest != fonts.end()) {
            TTF_CloseFont(oldest->second.font);
            fonts.erase(oldest);
        }
    }
    fonts[steps] = {font, uses};
    return font;
}

} // namespace engine
