#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/FieldBinder.h"
#include "engine/tween/AnimationCurve.h"

using engine::AnimationCurve;
using engine::Keyframe;

namespace {

TEST(AnimationCurve, PassesThroughItsKeysAndHoldsOutsideThem) {
    AnimationCurve curve({{0, 1, 0, 0}, {2, 5, 0, 0}, {3, -1, 0, 0}});
    struct Case {
        float t;
        float expected;
    };
    for (Case c : {Case{-4, 1}, Case{0, 1}, Case{2, 5}, Case{3, -1}, Case{10, -1},
                   // Flat tangents: the midpoint of a segment is the mean of its ends.
                   Case{1, 3}, Case{2.5f, 2}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5);
    }
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0) << "no keys";
    EXPECT_EQ(AnimationCurve({{1, 7, 3, 3}}).Evaluate(-1), 7) << "one key";
}

TEST(AnimationCurve, TangentsShapeTheSegment) {
    // Tangents equal to the slope give the straight line exactly.
    AnimationCurve line({{0, 0, 2, 2}, {4, 8, 2, 2}});
    for (float t : {0.5f, 1.f, 2.f, 3.3f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5) << t;
    // A steep start and a flat end: ahead of the straight line at first,
    // and at rest at the last key, the shape of a light or wheel slowing down.
    AnimationCurve easeOut({{0, 0, 0, 4}, {2, 4, 0, 0}});
    EXPECT_GT(easeOut.Evaluate(0.5f), 1.0f);
    EXPECT_NEAR(easeOut.Evaluate(1), 0.5 * 0 + 0.125 * 2 * 4 + 0.5 * 4, 1e-5) << "Hermite at s = 1/2";
    EXPECT_NEAR(easeOut.Evaluate(1.999f), 4, 1e-3);
}

TEST(AnimationCurve, KeysAreTakenInTimeOrder) {
    AnimationCurve shuffled({{2, 5, 0, 0}, {0, 1, 0, 0}});
    EXPECT_NEAR(shuffled.Evaluate(1), 3, 1e-5);
    EXPECT_NEAR(shuffled.Evaluate(-1), 1, 1e-5);
}

TEST(AnimationCurve, IntegratesExactly) {
    AnimationCurve ramp({{0, 0, 1, 1}, {2, 2, 1, 1}});
    EXPECT_NEAR(ramp.Integrate(0, 2), 2, 1e-9);
    EXPECT_NEAR(ramp.Integrate(2, 5), 6, 1e-9) << "held at 2 after the last key";
    EXPECT_NEAR(ramp.Integrate(-1, 0), 0, 1e-9);
    EXPECT_NEAR(ramp.Integrate(2, 0), -2, 1e-9);
    // The sum of many small steps approaches the exact area for a curved segment too.
    AnimationCurve curved({{0, 3, -5, -5}, {1.5f, 0.5f, 2, 0}, {4, 0, 0, 0}});
    double sum = 0;
    const float dt = 1e-4f;
    for (float t = 0; t < 4; t += dt) sum += curved.Integrate(t, t + dt);
    EXPECT_NEAR(sum, curved.Integrate(0, 4), 1e-6);
    double riemann = 0;
    for (int i = 0; i < 40000; ++i) riemann += curved.Evaluate((i + 0.5f) * 1e-4f) * 1e-4;
    EXPECT_NEAR(riemann, curved.Integrate(0, 4), 1e-4);
}

// Templates write a curve like any other field.
TEST(AnimationCurve, IsAuthoredThroughTheFieldBinder) {
    auto json = nlohmann::ordered_json::parse(R"({
        "curve": {"keys": [{"time": 0, "value": 0, "outTangent": 4}, {"time": 2, "value": 4}]},
        "bad": {"keys": [{"time": "soon"}]}
    })");
    AnimationCurve curve, bad({{0, 9}});
    engine::FieldBinder binder(json);
    binder("curve", curve);
    binder("bad", bad);
    ASSERT_EQ(curve.Keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.Keys()[0].outTangent, 4);
    EXPECT_FLOAT_EQ(curve.Keys()[1].inTangent, 0) << "absent tangents are flat";
    EXPECT_NEAR(curve.Evaluate(1), 3, 1e-5);
    ASSERT_EQ(binder.Errors().size(), 1u);
    EXPECT_EQ(binder.Errors()[0].field, "bad.keys[0].time");
    EXPECT_EQ(bad.Evaluate(5), 9) << "a bad curve leaves the field as it was";
}

} // namespace
