/*
 * Opens one font file at the pixel sizes asked for and reuses the open faces, dropping the least
 * recently used one when the cache is full. The constructor settles the path and starts SDL_ttf;
 * Get then answers from the map or opens a face. Both share one flag, so a failure is logged once
 * and not at every call.
 */
#include "engine/platform/sdl/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

// A scale tween on a text would otherwise open a face per frame's size.
constexpr std::size_t MaxOpenSizes = 24;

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

TTF_Font* FontCache::Get(int pixelSize) {
    if (!ready) return nullptr;
    // Clamped before the lookup, so sizes 0 and -5 share the entry for 1.
    pixelSize = std::clamp(pixelSize, MinSize, MaxSize);
    ++uses;
    if (auto it = fonts.find(pixelSize); it != fonts.end()) {
        it->second.lastUse = uses;
        return it->second.font;
    }
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        if (!reported) {
            Log::Error(path.empty() ? std::string("Text is off: no font file found (install fonts-dejavu-core)")
                                    : "Text is off: cannot open the font '" + path + "': " + TTF_GetError());
            reported = true;
        }
        return nullptr;
    }
    // Runs only after the new face has opened, so a failed open costs no cached one. The evicted
    // face is closed here, so a pointer from an earlier Get may no longer be valid after a later
    // call.
    if (fonts.size() >= MaxOpenSizes) {
        auto oldest = std::min_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        if (oldest != fonts.end()) {
            TTF_CloseFont(oldest->second.font);
            fonts.erase(oldest);
        }
    }
    fonts[pixelSize] = {font, uses};
    return font;
}

} // namespace engine
