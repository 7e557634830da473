/*
 * Generates component-reordering functions for vectors with macros and adds setters that return a
 * changed copy. The macros nest, each level fixing one more letter, and are undefined after use so
 * that they don't leak into including files.
 */
#pragma once
#include "engine/core/Math.h"

namespace KestinCommon {

// Swizzles and single-component setters: `VectorUtils::zx(v)` is (v.z, v.x),
// `VectorUtils::SetY(v, 2)` a copy of v with y = 2.
class VectorUtils {
public:
    // clang-format off
#define KESTIN_SWIZZLE2(a, b) \
    static constexpr engine::Vec2 a##b(engine::Vec3 v) { return {v.a, v.b}; }
// Pasting the letters forms the function name, and the same letters select the members. Repeats
// are allowed, so xxy(v) is (v.x, v.x, v.y).
#define KESTIN_SWIZZLE3(a, b, c) \
    static constexpr engine::Vec3 a##b##c(engine::Vec3 v) { return {v.a, v.b, v.c}; }
#define KESTIN_SWIZZLE3_OVER(a, b) KESTIN_SWIZZLE3(a, b, x) KESTIN_SWIZZLE3(a, b, y) KESTIN_SWIZZLE3(a, b, z)
// One first letter yields 3 two-component and 9 three-component functions.
#define KESTIN_SWIZZLE_OVER(a) \
    KESTIN_SWIZZLE2(a, x) KESTIN_SWIZZLE2(a, y) KESTIN_SWIZZLE2(a, z) \
    KESTIN_SWIZZLE3_OVER(a, x) KESTIN_SWIZZLE3_OVER(a, y) KESTIN_SWIZZLE3_OVER(a, z)
    // clang-format on

    KESTIN_SWIZZLE_OVER(x)
    KESTIN_SWIZZLE_OVER(y)
    KESTIN_SWIZZLE_OVER(z)

#undef KESTIN_SWIZZLE_OVER
#undef KESTIN_SWIZZLE3_OVER
#undef KESTIN_SWIZZLE3
#undef KESTIN_SWIZZLE2

    static constexpr engine::Vec2 SetX(engine::Vec2 v, float x) { return {x, v.y}; }
    static constexpr engine::Vec2 SetY(engine::Vec2 v, float y) { return {v.x, y}; }
    static constexpr engine::Vec3 SetX(engine::Vec3 v, float x) { return {x, v.y, v.z}; }
    static constexpr engine::Vec3 SetY(engine::Vec3 v, float y) { return {v.x, y, v.z}; }
    // The vector arrives by value, so the caller's own stays unchanged.
    static constexpr engine::Vec3 SetZ(engine::Vec3 v, float z) { return {v.x, v.y, z}; }
};

} // namespace KestinCommon
