/*
 * Measures text by laying it out at a whole pixel size and scaling the result back, so sizes come
 * out in the caller's units. Results are cached by font size, wrap width and text.
 */
#include "engine/platform/sdl/TtfTextMeasurer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/sdl/TextLayout.h"

namespace engine {
namespace {
constexpr std::size_t MaxCached = 2048;
}

int FontPixelSize(float fontSize, float pixelsPerUnit) {
    float px = fontSize * pixelsPerUnit;
    // Written as a negation so that NaN also gives 0.
    if (!(px > 0)) return 0;
    return std::clamp(static_cast<int>(std::lround(px)), FontCache::MinSize, FontCache::MaxSize);
}

float FontRasterSize(float fontSize, float pixelsPerUnit) {
    const float px = fontSize * pixelsPerUnit;
    if (!(px > 0)) return 0;
    constexpr float steps = FontCache::Steps;
    // With eighth steps, 13.3 becomes 106.4, rounds to 106 and gives 13.25.
    return std::clamp(std::round(px * steps) / steps, static_cast<float>(FontCache::MinSize),
                      static_cast<float>(FontCache::MaxSize));
}

TtfTextMeasurer::TtfTextMeasurer(std::string fontPath) : fonts(std::move(fontPath)) {}

Vec2 TtfTextMeasurer::Measure(const std::string& text, float fontSize, float wrapWidth) {
    int pixels = FontPixelSize(fontSize, 1);
    if (pixels <= 0) return {};
    std::string key;
    key.reserve(text.size() + 16);
    // Both floats go in as raw bytes of fixed length ahead of the text, so different requests
    // cannot share a key.
    key.append(reinterpret_cast<const char*>(&fontSize), sizeof fontSize);
    key.append(reinterpret_cast<const char*>(&wrapWidth), sizeof wrapWidth);
    key += text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    // Laid out at the nearest whole pixel size, then scaled back to the exact size.
    float k = static_cast<float>(pixels) / fontSize;
    // The wrap width is scaled too: size 12.5 lays out at 13, k is 1.04, and a width of 100
    // becomes 104.
    TextLayout layout = TextLayout::Build(fonts.Get(pixels), {text}, wrapWidth > 0 ? wrapWidth * k : 0);
    Vec2 size{layout.width / k, layout.height / k};
    if (cache.size() >= MaxCached) cache.clear();
    cache.emplace(std::move(key), size);
    return size;
}

} // namespace engine
