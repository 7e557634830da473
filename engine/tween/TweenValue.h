/*
 * Lets one Tweener blend every kind of value through the same four slots; nothing records which
 * kind was stored, so the reader must pick the matching As... call.
 */
#pragma once
#include "engine/core/Math.h"

namespace engine {

// A tweened value of up to four floats (a float, Vec2, Vec3 or Color),
// interpolated component by component.
struct TweenValue {
    // Slots a kind does not use stay 0 through sums, differences and blends.
    float v[4] = {0, 0, 0, 0};

    constexpr TweenValue() = default;
    // Implicit, so getters and callers can hand over a plain float.
    constexpr TweenValue(float x) : v{x, 0, 0, 0} {}
    constexpr TweenValue(Vec2 p) : v{p.x, p.y, 0, 0} {}
    constexpr TweenValue(Vec3 p) : v{p.x, p.y, p.z, 0} {}
    constexpr TweenValue(Color c) : v{c.r, c.g, c.b, c.a} {}

    constexpr float AsFloat() const { return v[0]; }
    constexpr Vec2 AsVec2() const { return {v[0], v[1]}; }
    constexpr Vec3 AsVec3() const { return {v[0], v[1], v[2]}; }
    constexpr Color AsColor() const { return {v[0], v[1], v[2], v[3]}; }

    constexpr TweenValue operator+(const TweenValue& o) const {
        TweenValue r;
        for (int i = 0; i < 4; ++i) r.v[i] = v[i] + o.v[i];
        return r;
    }
    constexpr TweenValue operator-(const TweenValue& o) const {
        TweenValue r;
        for (int i = 0; i < 4; ++i) r.v[i] = v[i] - o.v[i];
        return r;
    }
    // Compares all four slots exactly, with no tolerance.
    constexpr bool operator==(const TweenValue&) const = default;
};

} // namespace engine
