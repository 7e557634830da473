/*
 * Pins the easing curves by value and by shape. A parameterised table holds the value of each
 * listed ease at one half; the other tests walk the enum's name table for end points and clamping,
 * sample the overshoot of OutBack, and compare mirrored points of in-out curves. End points are
 * compared exactly, points between them with a tolerance or an inequality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/tween/Ease.h"

using engine::Ease;
using engine::EvaluateEase;

namespace {

struct EaseCase {
    Ease ease;
    double half; // value at 0.5
};

// gtest prints parameters through this operator, so a failure shows the name of the ease. It must
// stay in the namespace of EaseCase to be found.
std::ostream& operator<<(std::ostream& out, const EaseCase& c) { return out << engine::EnumToName(c.ease); }

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTable, StartsAtZeroEndsAtOneAndPassesItsMidpoint) {
    const EaseCase& c = GetParam();
    // Exact at both ends: a finished tween must land on its end value.
    EXPECT_EQ(EvaluateEase(c.ease, 0), 0.0);
    EXPECT_EQ(EvaluateEase(c.ease, 1), 1.0);
    EXPECT_NEAR(EvaluateEase(c.ease, 0.5), c.half, 1e-6);
}

// An out curve is its in curve mirrored, so the halves of a pair add up to 1: InCubic gives 0.5^3
// = 0.125 and OutCubic 0.875. The in-out curves cross at 0.5.
INSTANTIATE_TEST_SUITE_P(EveryEase, EaseTable,
                         ::testing::Values(EaseCase{Ease::Linear, 0.5}, EaseCase{Ease::InQuad, 0.25},
                                           EaseCase{Ease::OutQuad, 0.75}, EaseCase{Ease::InOutQuad, 0.5},
                                           EaseCase{Ease::InCubic, 0.125}, EaseCase{Ease::OutCubic, 0.875},
                                           EaseCase{Ease::InOutCubic, 0.5}, EaseCase{Ease::InSine, 1 - std::sqrt(0.5)},
                                           EaseCase{Ease::OutSine, std::sqrt(0.5)}, EaseCase{Ease::InOutSine, 0.5},
                                           EaseCase{Ease::InExpo, 0.03125}, EaseCase{Ease::OutExpo, 0.96875},
                                           EaseCase{Ease::InOutExpo, 0.5}, EaseCase{Ease::InBack, -0.0876975},
                                           EaseCase{Ease::OutBack, 1.0876975}, EaseCase{Ease::InOutBack, 0.5},
                                           EaseCase{Ease::InElastic, -0.015625}, EaseCase{Ease::OutElastic, 1.015625},
                                           EaseCase{Ease::InBounce, 0.234375}, EaseCase{Ease::OutBounce, 0.765625},
                                           EaseCase{Ease::InOutBounce, 0.5}),
                         [](const ::testing::TestParamInfo<EaseCase>& paramInfo) {
                             // The ease name becomes part of the test name, so it must be unique
                             // and a valid gtest name.
                             return std::string(engine::EnumToName(paramInfo.param.ease));
                         });

TEST(Ease, EveryNamedEaseIsPinnedAtItsEnds) {
    // An ease added to the name table is covered here without a change; its midpoint has to be
    // added to the table above by hand.
    for (const auto& [name, ease] : engine::EnumNames<Ease>::entries) {
        EXPECT_EQ(EvaluateEase(ease, 0), 0.0) << name;
        EXPECT_EQ(EvaluateEase(ease, 1), 1.0) << name;
        // Outside 0..1 the curve is clamped, not extrapolated.
        EXPECT_EQ(EvaluateEase(ease, -0.5), 0.0) << name;
        EXPECT_EQ(EvaluateEase(ease, 1.5), 1.0) << name;
    }
}

TEST(Ease, OutBackOvershootsByAboutATenthAndScalesWithTheAmount) {
    double peak = 0;
    for (int i = 1; i < 100; ++i) peak = std::max(peak, EvaluateEase(Ease::OutBack, i / 100.0));
    EXPECT_GT(peak, 1.09);
    EXPECT_LT(peak, 1.11);
    // At one half, out-cubic is 1 - 0.5^3 = 0.875.
    EXPECT_NEAR(EvaluateEase(Ease::OutBack, 0.5, 0), 0.875, 1e-9) << "no overshoot is a plain out-cubic";
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.5, 3), EvaluateEase(Ease::OutBack, 0.5));
}

TEST(Ease, InOutCurvesAreSymmetric) {
    for (Ease ease : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutSine, Ease::InOutBack, Ease::InOutBounce}) {
        for (double t : {0.1, 0.3, 0.45}) {
            // Symmetry about the point (0.5, 0.5): InOutQuad gives 2 * 0.1^2 = 0.02 at 0.1 and
            // 0.98 at 0.9.
            EXPECT_NEAR(EvaluateEase(ease, t) + EvaluateEase(ease, 1 - t), 1.0, 1e-9) << engine::EnumToName(ease);
        }
    }
}

} // namespace
