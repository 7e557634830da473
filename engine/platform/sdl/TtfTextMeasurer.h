#pragma once
#include <string>
#include <unordered_map>

#include "engine/platform/sdl/FontCache.h"
#include "engine/ui/DrawList.h"

namespace engine {

// Real text sizes from the font the renderer draws with, so a preferred
// height laid out here matches the lines drawn.
class TtfTextMeasurer : public ITextMeasurer {
public:
    // Empty: DefaultFontPath().
    explicit TtfTextMeasurer(std::string fontPath = {});

    // `text` is plain (no markup). Sizes in the units of `fontSize`.
    Vec2 Measure(const std::string& text, float fontSize, float wrapWidth) override;

private:
    FontCache fonts;
    std::unordered_map<std::string, Vec2> cache;
};

// Pixel size a font size is drawn at under a scale (pixels per unit).
int FontPixelSize(float fontSize, float pixelsPerUnit);
// The same to the nearest eighth of a pixel (FontCache::GetAt), as text is
// rasterised for the screen; 0 when nothing would show.
float FontRasterSize(float fontSize, float pixelsPerUnit);

} // namespace engine
