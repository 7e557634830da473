/*
 * Works out how many screen pixels one canvas unit takes and, from that, the canvas size that
 * fills the screen.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldBinder.h"

namespace engine {

float CanvasScaler::ScaleFactor(Vec2 screen) const {
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    if (expand) return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    // At match 0.5, ratios of 2 across and 0.5 down have logs 1 and -1 and blend to a scale of 1.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Vec2 CanvasScaler::CanvasSizeFor(Vec2 screen) const {
    float scale = ScaleFactor(screen);
    // Without a usable screen size the canvas keeps its reference size.
    if (screen.x <= 0 || screen.y <= 0) return referenceResolution;
    return screen * (1.0f / scale);
}

void CanvasScaler::Fields(FieldBinder& b) {
    b("referenceResolution", referenceResolution);
    b("matchWidthOrHeight", matchWidthOrHeight);
    b("expand", expand);
}

} // namespace engine
