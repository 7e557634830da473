#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

// Scales the reference resolution to the screen: the scale factor blends, on
// a log scale, between matching the width (0) and the height (1), and the
// canvas rectangle becomes the screen size divided by it.
class CanvasScaler : public Component {
public:
    Vec2 referenceResolution{720, 1280};
    float matchWidthOrHeight = 0; // clamped to 0..1 where used
    // Instead of the match: the canvas grows in one direction so the whole
    // reference area is always on screen, whatever the screen's shape.
    bool expand = false;

    float ScaleFactor(Vec2 screenSize) const;
    Vec2 CanvasSizeFor(Vec2 screenSize) const;

    void Fields(FieldBinder& b) override;
};

} // namespace engine
