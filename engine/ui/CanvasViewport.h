#pragma once
#include <algorithm>

#include "engine/core/Math.h"

namespace engine {

// Where the canvas sits on a screen: scaled uniformly to fit and centred, so a
// screen of another shape shows bars (letterbox). Screen pixels have their
// origin at the top left and y down; canvas units have theirs at the centre
// and y up. The renderer and the pointer input both go through this, so a
// click lands where the picture shows it.
struct CanvasViewport {
    Vec2 screenSize;
    Vec2 canvasSize{720, 1280};

    float Scale() const {
        if (canvasSize.x <= 0 || canvasSize.y <= 0) return 1;
        return std::min(screenSize.x / canvasSize.x, screenSize.y / canvasSize.y);
    }
    // Top-left corner of the canvas on the screen.
    Vec2 Offset() const { return (screenSize - canvasSize * Scale()) * 0.5f; }

    Vec2 ScreenToCanvas(Vec2 pixel) const {
        float s = Scale();
        if (s <= 0) return {};
        Vec2 p = (pixel - Offset()) * (1.0f / s);
        return {p.x - canvasSize.x * 0.5f, canvasSize.y * 0.5f - p.y};
    }
    Vec2 CanvasToScreen(Vec2 canvas) const {
        Vec2 fromCorner{canvas.x + canvasSize.x * 0.5f, canvasSize.y * 0.5f - canvas.y};
        return Offset() + fromCorner * Scale();
    }
};

} // namespace engine
