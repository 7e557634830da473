#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Transform.h"

namespace engine {

// Where a picture's pixels come from when a renderer first draws it, so a
// picture costs only its file until then and each renderer decodes it at the
// size it needs.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // Straight RGBA, top row first, at exactly `width` x `height` into
    // `pixels` (`pitch` bytes a row). False when the file cannot be decoded.
    virtual bool DecodeInto(int width, int height, std::uint8_t* pixels, int pitch) const = 0;
};

// A picture (SVG or PNG) at its own size in canvas units. Either its pixels
// are here (`pixels`, straight RGBA, width * height * 4) or `source` decodes
// them on demand. The renderer keeps its own GPU or surface copy keyed by
// this object.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::string path;
    std::shared_ptr<const PictureSource> source;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// How an image covers its rectangle.
struct FillSpec {
    bool filled = false; // false: the whole picture (simple)
    FillMethod method = FillMethod::Horizontal;
    int origin = 0; // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
    float amount = 1;      // 0..1
    bool clockwise = true; // radial only
    bool operator==(const FillSpec&) const = default;
};

// Field by field, for DrawItem's comparison below.
inline bool operator==(const Affine2D& x, const Affine2D& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}
inline bool operator==(const RectArea& x, const RectArea& y) { return x.min == y.min && x.size == y.size; }

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextRun {
    std::string text; // UTF-8
    Color color;
    bool operator==(const TextRun&) const = default;
};

// One thing to draw, in drawing order. `transform` maps the element's local
// space (y up, origin at its pivot) to canvas space (y up, origin at the
// centre of the reference canvas); `rect` is the element's rectangle in its
// local space. Two items are equal when they draw the same: every field
// alike, the same picture object.
struct DrawItem {
    enum class Kind { Quad, Text } kind = Kind::Quad;
    Affine2D transform;
    RectArea rect;
    Color color;                            // multiplied with the picture, or the text's base colour
    std::shared_ptr<const Picture> picture; // null: a solid colour
    FillSpec fill;
    // Under a mask: only what falls inside `clip` (an upright canvas box) shows.
    bool clipped = false;
    RectArea clip;
    // Text only.
    std::vector<TextRun> runs;
    float fontSize = 24;
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = true;
    // Drawn under the glyphs, in local units: a ring `outlineWidth` wide
    // around them, and the glyphs (with their ring) moved by `shadowOffset`.
    // Either is off while its colour is clear.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, 0};
    bool operator==(const DrawItem&) const = default;
};

// Everything one frame shows, bottom to top, in canvas units of the
// reference resolution; the renderer scales and letterboxes it to its target.
struct DrawList {
    Vec2 canvasSize{720, 1280};
    Color clearColor{0, 0, 0, 1};
    std::vector<DrawItem> items;
};

// Font metrics for layout (preferred text sizes), in canvas units. The
// renderer side provides the real one; the UI falls back to an estimate
// when none is installed.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // Size of `text` at `fontSize`, wrapped at `wrapWidth` (<= 0: no wrap).
    virtual Vec2 Measure(const std::string& text, float fontSize, float wrapWidth) = 0;
};

// Draws a list to a window or an offscreen surface.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void Render(const DrawList& list) = 0;
    virtual void Present() {}
    // The pixels of the last rendered frame as a PNG file.
    virtual bool SaveScreenshot(const std::string& path) = 0;
    // Output size in pixels.
    virtual Vec2 OutputSize() const = 0;
};

} // namespace engine
