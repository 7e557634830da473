/*
 * Turns a rectangle and a fill setting into the outline of the visible part. Horizontal and
 * vertical fills move one edge and return four corners. A radial fill is worked out on the square
 * [-1, 1]²: centre, start point, the corners the sweep passes, end point; only then is it scaled
 * to the rectangle.
 */
#include "engine/platform/FillGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float Pi = 3.14159265358979f;

// Where the ray at `degrees` from the centre leaves the square [-1, 1]².
Vec2 SquareBoundary(float degrees) {
    float rad = degrees * Pi / 180.0f;
    float x = std::cos(rad), y = std::sin(rad);
    // Dividing by the longer component puts the point on the border: 30 degrees gives (0.866,
    // 0.5), which becomes (1, 0.577).
    float m = std::max(std::fabs(x), std::fabs(y));
    return {x / m, y / m};
}

std::vector<Vec2> Corners(Vec2 min, Vec2 max) {
    return {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
}

} // namespace

std::vector<Vec2> FillPolygon(const RectArea& rect, const FillSpec& fill) {
    // Written as negated tests so that a NaN size gives an empty polygon too.
    if (!(rect.size.x > 0) || !(rect.size.y > 0)) return {};
    Vec2 min = rect.min, max = rect.Max();
    if (!fill.filled) return Corners(min, max);
    float amount = std::clamp(fill.amount, 0.0f, 1.0f);
    if (!(amount > 0)) return {};

    switch (fill.method) {
    case FillMethod::Horizontal:
        if (fill.origin == 1) min.x = max.x - rect.size.x * amount;
        else max.x = min.x + rect.size.x * amount;
        return Corners(min, max);
    case FillMethod::Vertical:
        if (fill.origin == 1) min.y = max.y - rect.size.y * amount;
        else max.y = min.y + rect.size.y * amount;
        return Corners(min, max);
    case FillMethod::Radial360: break;
    }

    if (amount >= 1) return Corners(min, max);
    // Swept in the rectangle's own proportions, so a quarter is always one
    // quadrant whatever its shape.
    static constexpr std::array<float, 4> startAngles{-90, 0, 90, 180}; // bottom, right, top, left
    float start = startAngles[static_cast<std::size_t>(std::clamp(fill.origin, 0, 3))];
    float direction = fill.clockwise ? -1.0f : 1.0f;
    float sweep = 360.0f * amount;

    std::vector<Vec2> square{{0, 0}, SquareBoundary(start)};
    std::array<float, 4> cornerOffsets{};
    for (int k = 0; k < 4; ++k) {
        // How far the sweep travels to reach each corner, brought into 0..360. From the bottom
        // (-90) clockwise, k = 0 gives -135, so 225; sorted, the four are 45, 135, 225 and 315.
        float offset = std::fmod(direction * (45.0f + 90.0f * k - start), 360.0f);
        if (offset < 0) offset += 360.0f;
        cornerOffsets[k] = offset;
    }
    std::sort(cornerOffsets.begin(), cornerOffsets.end());
    for (float offset : cornerOffsets) {
        // Strict on both sides, because a corner exactly at the start or end is already added as
        // that point. A clockwise quarter from the bottom sweeps 90, so only the corner at 45 is
        // added.
        if (offset > 0 && offset < sweep) square.push_back(SquareBoundary(start + direction * offset));
    }
    square.push_back(SquareBoundary(start + direction * sweep));

    Vec2 centre = rect.Center(), half = rect.size * 0.5f;
    std::vector<Vec2> polygon;
    polygon.reserve(square.size());
    for (Vec2 p : square) polygon.emplace_back(centre.x + p.x * half.x, centre.y + p.y * half.y);
    return polygon;
}

} // namespace engine
