/*
 * Pins the numeric behaviour of the TransfUtils and VectorUtils helpers: wrapped angles, steps
 * toward a target, a projection matrix, the baked z angles, a Bezier arc and component swizzles.
 * Most tests run a table of inputs and wanted values through one loop, with a trace that tells
 * which row failed. Many rows sit where plain arithmetic would go wrong, such as zero distances,
 * equal ends and angles across 360. The z cache is the one piece of state here that lasts between
 * calls, and it follows the current RunContext, so its test opens its own run before baking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/runtime/RunContext.h"
#include "game/common/utils/TransfUtils.h"
#include "game/common/utils/VectorUtils.h"

using engine::Vec2;
using engine::Vec3;
using KestinCommon::Matrix4x4;
using KestinCommon::TransfUtils;
using KestinCommon::VectorUtils;

namespace {

// An absolute tolerance. Near 720, the largest angle used with it, neighbouring floats are about
// 6e-5 apart, so a much smaller value would reject plain rounding.
constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.z, want.z, kEps);
}

TEST(TransfUtilsTest, AngleArithmeticWrapsIntoTheShortWay) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this pointer type, so helpers with two and three
        // parameters can share one table; the offset and distance rows leave arg unused.
        float (*op)(float, float, float);
        float from, to, arg, want;
    };
    auto offset = [](float a, float b, float) { return TransfUtils::AngleOffset(a, b); };
    auto distance = [](float a, float b, float) { return TransfUtils::AngleDistance(a, b); };
    auto step = [](float a, float b, float s) { return TransfUtils::DegreesStep(a, b, s); };
    auto ratio = [](float a, float b, float r) { return TransfUtils::DegreesStepRatio(a, b, r); };
    auto linear = [](float a, float b, float s) { return TransfUtils::LinearStep(a, b, s); };
    // Steps follow the short way but keep counting from the start angle. From 355 to 10 the offset
    // is 15, less than the step of 30, so the result is 355 + 15 = 370 and not 10. From 10 to 350
    // the offset is -20, so a quarter of it gives 10 - 5 = 5. A half turn has no short way, and
    // both directions give +180.
    const Case cases[] = {
        {"AngleOffset(350, 10)", offset, 350, 10, 0, 20},
        {"AngleOffset(10, 350)", offset, 10, 350, 0, -20},
        {"AngleOffset(0, 180) is +180", offset, 0, 180, 0, 180},
        {"AngleOffset(180, 0) is +180 too", offset, 180, 0, 0, 180},
        {"AngleOffset(0, 720)", offset, 0, 720, 0, 0},
        {"AngleOffset(-30, 30)", offset, -30, 30, 0, 60},
        {"AngleDistance(10, 350)", distance, 10, 350, 0, 20},
        {"DegreesStep(350, 10, 5)", step, 350, 10, 5, 355},
        {"DegreesStep(355, 10, 30) is not reduced", step, 355, 10, 30, 370},
        {"DegreesStep(10, 350, 5)", step, 10, 350, 5, 5},
        {"DegreesStep(90, 90, 5)", step, 90, 90, 5, 90},
        {"DegreesStepRatio(350, 10, 0.5)", ratio, 350, 10, 0.5f, 360},
        {"DegreesStepRatio(10, 350, 0.25)", ratio, 10, 350, 0.25f, 5},
        {"LinearStep(5, 5, 1)", linear, 5, 5, 1, 5},
        {"LinearStep(0, 10, 3)", linear, 0, 10, 3, 3},
        {"LinearStep(0, 2, 3) stops at the target", linear, 0, 2, 3, 2},
        {"LinearStep(10, 0, 4)", linear, 10, 0, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.op(c.from, c.to, c.arg), c.want, kEps);
    }
}

TEST(TransfUtilsTest, SmoothStepsSlowDownNearTheTargetAndNeverGiveNaN) {
    struct Case {
        const char* what;
        bool degrees;
        float from, to, standStep, standDistance, minRatio, want;
    };
    // The zero stand distance rows cover what a plain division would spoil. 7 / 0 is infinite, so
    // the step is cut to the remaining 7, while infinity times a stand step of 0, or 0 / 0 when
    // both ends are equal, would be NaN; there the start value must come back. The degree rows
    // keep the start's turn count, so 720 toward 0 stays 720.
    const Case cases[] = {
        // d = 10, ratio max(0.01, 10/20) = 0.5, step 0.5 * 4 = 2.
        {"far: half a stand step", false, 0, 10, 4, 20, 0.01f, 2},
        // d = 1, ratio max(0.01, 1/100) = 0.01 -> 0.04.
        {"near: the minimum ratio", false, 0, 1, 4, 100, 0.01f, 0.04f},
        {"downwards", false, 10, 0, 4, 20, 0.01f, 8},
        {"never past the target", false, 0, 1, 100, 1, 0.01f, 1},
        {"from == to", false, 3, 3, 4, 20, 0.01f, 3},
        {"zero stand distance takes the rest", false, 0, 7, 4, 0, 0.01f, 7},
        {"zero stand distance, no stand step", false, 0, 7, 0, 0, 0.01f, 0},
        {"zero stand distance, from == to", false, 5, 5, 1, 0, 0.01f, 5},
        // w = 20, ratio 20/40 = 0.5, step 0.5 * 10 = 5.
        {"degrees across 360", true, 350, 10, 10, 40, 0.01f, 355},
        {"degrees, zero stand distance", true, 350, 10, 10, 0, 0.01f, 370},
        {"degrees, same angle", true, 720, 0, 10, 0, 0.01f, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float got = c.degrees ? TransfUtils::DegreesStepSmoothly(c.from, c.to, c.standStep, c.standDistance, c.minRatio)
                              : TransfUtils::SmoothStep(c.from, c.to, c.standStep, c.standDistance, c.minRatio);
        // NaN would fail the comparison below too, but this line says so plainly.
        EXPECT_FALSE(std::isnan(got));
        EXPECT_NEAR(got, c.want, kEps);
    }
}

TEST(TransfUtilsTest, VectorStepsMoveAlongTheLineOrArrive) {
    struct Case {
        const char* what;
        bool smooth;
        Vec3 from, to;
        float step, standDistance;
        Vec3 want;
    };
    // The 3-4-5 row has length 5, so a step of 2.5 covers half of it and lands on {1.5, 2, 0}.
    // Rows with equal ends have no direction to normalise and must return the point itself, even
    // for a negative step. Plain rows ignore standDistance.
    const Case cases[] = {
        {"a step along x", false, {0, 0, 0}, {10, 0, 0}, 3, 0, {3, 0, 0}},
        {"a 3-4-5 step", false, {0, 0, 0}, {3, 4, 0}, 2.5f, 0, {1.5f, 2, 0}},
        {"within the step: arrive", false, {0, 0, 0}, {1, 0, 0}, 3, 0, {1, 0, 0}},
        {"from == to, zero step", false, {2, 2, 2}, {2, 2, 2}, 0, 0, {2, 2, 2}},
        {"from == to, negative step", false, {2, 2, 2}, {2, 2, 2}, -1, 0, {2, 2, 2}},
        // d = 10, s = max(0.1, 10/20) * 4 = 2.
        {"smooth, far", true, {0, 0, 0}, {0, 10, 0}, 4, 20, {0, 2, 0}},
        // d = 1, s = max(0.1, 1/100) * 4 = 0.4.
        {"smooth, near", true, {0, 0, 0}, {0, 0, 1}, 4, 100, {0, 0, 0.4f}},
        {"smooth, zero stand distance", true, {0, 0, 0}, {5, 0, 0}, 1, 0, {5, 0, 0}},
        {"smooth, from == to", true, {1, 1, 1}, {1, 1, 1}, 4, 20, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No minimum ratio is passed to StepSmoothly, so the 0.1 in the row notes is what it uses
        // by default.
        Vec3 got = c.smooth ? TransfUtils::StepSmoothly(c.from, c.to, c.step, c.standDistance)
                            : TransfUtils::Step(c.from, c.to, c.step);
        EXPECT_FALSE(std::isnan(got.x) || std::isnan(got.y) || std::isnan(got.z));
        ExpectNear(got, c.want);
    }
}

TEST(TransfUtilsTest, SimpleDistancesAddTheAbsoluteComponents) {
    // |1 + 1| + |-2 - 2| + |3 - 0| = 2 + 4 + 3 = 9, with no square root.
    EXPECT_FLOAT_EQ(TransfUtils::SimpleDistance({1, -2, 3}, {-1, 2, 0}), 9);
    EXPECT_FLOAT_EQ(TransfUtils::SimpleMagnitude({-1, 2, -3}), 6);
}

TEST(TransfUtilsTest, OrthographicProjectionRemovesTheDirection) {
    struct Case {
        const char* what;
        Vec3 dir;
        Vec3 point;
        Vec3 want;
    };
    // The wanted point is p - n(n.p), with n the direction at unit length. For the diagonal, n.p
    // is about 0.707, so {0.5, 0.5, 0} is taken from {1, 0, 0}. The sign and length of the
    // direction make no difference, and one that cannot be normalised leaves points as they are.
    const Case cases[] = {
        {"along z drops z", {0, 0, 5}, {1, 2, 3}, {1, 2, 0}},
        {"along x drops x", {-2, 0, 0}, {1, 2, 3}, {0, 2, 3}},
        {"the diagonal", {1, 1, 0}, {1, 0, 0}, {0.5f, -0.5f, 0}},
        {"zero size: identity", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"not finite: identity", {INFINITY, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix4x4 m = TransfUtils::CreateOthoProjectionMatrix(c.dir);
        Vec3 p = c.point;
        // The first index is the row and the point is a column vector; swapping them would go
        // unnoticed here, since a projection of this kind is symmetric.
        Vec3 got{m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z,
                 m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
                 m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
        ExpectNear(got, c.want);
        EXPECT_EQ(m.m[3][3], 1);
        EXPECT_EQ(m.m[3][0] + m.m[3][1] + m.m[3][2] + m.m[0][3] + m.m[1][3] + m.m[2][3], 0);
    }
}

TEST(TransfUtilsTest, DirectionsAndAnglesAreInverse) {
    struct Case {
        Vec3 dir;
        float angle;
    };
    // Angles start at +z and grow toward +x, with y left out. Results lie around zero, so -x gives
    // -90 rather than 270, and -z gives +180.
    const Case cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-1, 0, 0}, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(TransfUtils::DirToAngle(c.dir), c.angle, kEps);
        ExpectNear(TransfUtils::AngleToDir(c.angle), c.dir);
        EXPECT_NEAR(TransfUtils::GetCurWorldScreenAngle(c.dir), c.angle, kEps);
    }
}

TEST(TransfUtilsTest, TheZCacheRoundsToTheNearestWholeDegree) {
    // The cache belongs to the run: this one starts unbaked.
    engine::RunContext run;
    // Makes this run the current one, so the baking below lands in it and not in whatever run was
    // current before.
    engine::RunContext::Scope scope(run);
    // Before baking: exact.
    EXPECT_FLOAT_EQ(TransfUtils::ToQuaterZ(359.6f, true), 359.6f);
    TransfUtils::BakeAllQuaterion();
    ASSERT_TRUE(TransfUtils::IsZBaked());
    struct Case {
        float degrees;
        float want;
    };
    // The angle is first brought into one turn and then rounded, so 359.6 gives 360 and not 0.
    // -0.6 becomes 359.4 and then 359; 725.2 becomes 5.2 and then 5.
    const Case cases[] = {{359.6f, 360}, {10.4f, 10}, {-0.6f, 359}, {725.2f, 5}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_FLOAT_EQ(TransfUtils::ToQuaterZ(c.degrees, true), c.want);
        // Without the flag the angle passes through unrounded and unwrapped, even once the cache
        // is baked.
        EXPECT_FLOAT_EQ(TransfUtils::ToQuaterZ(c.degrees, false), c.degrees);
    }
    // No turn about x or y here.
    EXPECT_EQ(TransfUtils::ToQuaterX(45, true), 0);
    EXPECT_EQ(TransfUtils::ToQuaterY(45, false), 0);
    {
        engine::RunContext next;
        engine::RunContext::Scope nextScope(next);
        EXPECT_FALSE(TransfUtils::IsZBaked()) << "a new run bakes its own";
        EXPECT_FLOAT_EQ(TransfUtils::ToQuaterZ(359.6f, true), 359.6f);
    }
    // Leaving the inner scope brings the first run back with its cache still baked.
    EXPECT_TRUE(TransfUtils::IsZBaked());
}

TEST(TransfUtilsTest, TheBezierArcRisesBetweenItsEnds) {
    // The control point sits above the middle of the span, raised by the factor times its length:
    // 0.5 * 10 = 5. Halfway along, the curve is at a quarter of each end plus half the control
    // point, so y is 2.5.
    TransfUtils::QuadraticBezierCurve arc({0, 0, 0}, {10, 0, 0}, 0.5f);
    ExpectNear(arc.ControlPoint(), {5, 5, 0});
    EXPECT_NEAR(arc.Angle(), 45, kEps);
    ExpectNear(arc.EvaluatePos(0), {0, 0, 0});
    ExpectNear(arc.EvaluatePos(1), {10, 0, 0});
    ExpectNear(arc.EvaluatePos(0.5f), {5, 2.5f, 0});
    struct Case {
        float t, want;
    };
    // The sign is opposite to the slope: the arc leaves its start climbing at 45 degrees, yet
    // reads -45. A t outside 0 to 1 gives the angle of the nearer end.
    const Case angles[] = {{0, -45}, {0.5f, 0}, {1, 45}, {-1, -45}, {2, 45}};
    for (const Case& c : angles) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(arc.EvaluateAngle(c.t), c.want, kEps);
    }

    // With both ends equal the rise is 2 * 0, so all three curve points coincide and no direction
    // is left to take an angle from.
    TransfUtils::QuadraticBezierCurve still({3, 4, 5}, {3, 4, 5}, 2);
    EXPECT_EQ(still.Angle(), 0) << "no span, no angle";
    ExpectNear(still.EvaluatePos(0.3f), {3, 4, 5});
    EXPECT_FALSE(std::isnan(still.EvaluateAngle(0.3f)));
}

TEST(VectorUtilsTest, SwizzlesAndSetters) {
    // Three different components make any mix-up visible, and being constexpr, v also proves that
    // the setters return a changed copy.
    constexpr Vec3 v{1, 2, 3};
    EXPECT_EQ(VectorUtils::xy(v), (Vec2{1, 2}));
    EXPECT_EQ(VectorUtils::zx(v), (Vec2{3, 1}));
    EXPECT_EQ(VectorUtils::yy(v), (Vec2{2, 2}));
    EXPECT_EQ(VectorUtils::zyx(v), (Vec3{3, 2, 1}));
    EXPECT_EQ(VectorUtils::xzz(v), (Vec3{1, 3, 3}));
    EXPECT_EQ(VectorUtils::yxz(v), (Vec3{2, 1, 3}));
    EXPECT_EQ(VectorUtils::SetX(v, 9), (Vec3{9, 2, 3}));
    EXPECT_EQ(VectorUtils::SetY(v, 9), (Vec3{1, 9, 3}));
    EXPECT_EQ(VectorUtils::SetZ(v, 9), (Vec3{1, 2, 9}));
    EXPECT_EQ(VectorUtils::SetX(Vec2{1, 2}, 9), (Vec2{9, 2}));
    EXPECT_EQ(VectorUtils::SetY(Vec2{1, 2}, 9), (Vec2{1, 9}));
}

} // namespace
