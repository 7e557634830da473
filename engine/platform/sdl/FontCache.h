#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font; // NOLINT(bugprone-reserved-identifier): the library's own name

namespace engine {

// Debian's DejaVu Sans (fonts-dejavu-core) when it is installed, else empty.
std::string DefaultFontPath();

// One font file opened at the pixel sizes asked for. Keeps SDL_ttf
// initialised while it lives.
class FontCache {
public:
    // Empty: DefaultFontPath().
    explicit FontCache(std::string fontPath = {});
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Null when the file cannot be opened (logged once).
    TTF_Font* Get(int pixelSize);
    // At a size between whole pixels (to the nearest eighth), so text drawn
    // under any scale is rasterised at the size it shows at.
    TTF_Font* GetAt(float pixelSize);
    const std::string& Path() const { return path; }

    static constexpr int MinSize = 1;
    static constexpr int MaxSize = 512;
    // Sizes are kept to this fraction of a pixel.
    static constexpr int Steps = 8;

private:
    struct Entry {
        TTF_Font* font = nullptr;
        std::uint64_t lastUse = 0;
    };

    // `steps` in eighths of a pixel.
    TTF_Font* Open(int steps);

    std::string path;
    std::unordered_map<int, Entry> fonts; // by size in eighths
    std::uint64_t uses = 0;
    bool ready = false;
    bool reported = false;
};

} // namespace engine
