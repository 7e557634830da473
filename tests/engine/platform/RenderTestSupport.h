/*
 * Builds draw lists for renderer tests and compares the pixels that come back. `Scene` makes an
 * empty list with a clear colour, `Box` and `Words` make items to push into it, and `Near` judges
 * a pixel read from the rendered frame.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/ui/DrawList.h"

namespace rendertest {

using Rgba = engine::OffscreenRenderer::Rgba;

inline std::string Pictures() { return std::string(ZAVREL_TEST_FIXTURES) + "/pictures"; }

// A quad of `size` centred on `centre` (canvas units).
inline engine::DrawItem Box(engine::Vec2 centre, engine::Vec2 size, engine::Color color, float rotation = 0,
                            engine::Vec2 scale = {1, 1}) {
    // The rectangle is laid out around the origin and the transform moves it to `centre`, so
    // rotation and scale turn about the middle. A size of {400, 100} gives a corner at (-200,
    // -50).
    engine::DrawItem item;
    item.transform = engine::Affine2D::Compose(centre, rotation, scale);
    item.rect = {size * -0.5f, size};
    item.color = color;
    return item;
}

inline engine::DrawItem Words(engine::Vec2 centre, engine::Vec2 size, std::vector<engine::TextRun> runs, float fontSize,
                              engine::TextAlign align = engine::TextAlign::MiddleCenter) {
    engine::DrawItem item = Box(centre, size, engine::Color::White());
    item.kind = engine::DrawItem::Kind::Text;
    item.runs = std::move(runs);
    item.fontSize = fontSize;
    item.align = align;
    return item;
}

inline engine::DrawList Scene(engine::Color clear = {0, 0, 0, 1}) {
    engine::DrawList list;
    list.clearColor = clear;
    return list;
}

// Alpha is not compared. A channel may be off by exactly `tolerance`: with the default 2, 253
// passes for 255 and 252 fails.
inline ::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance = 2) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ") want ("
               << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Black{0, 0, 0, 255};

} // namespace rendertest
