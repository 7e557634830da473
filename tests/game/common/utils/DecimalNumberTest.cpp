/*
 * Checks the decimal arithmetic of DecimalNumber against exact texts. Numbers enter from doubles,
 * cut to a given count of significant digits, or from integers, then are rounded, halved or
 * compared, and leave through ToGeneral or ToFixed. Comparing texts instead of doubles keeps
 * binary rounding out of the expectations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/common/utils/DecimalNumber.h"

using KestinCommon::DecimalNumber;
using KestinCommon::Rounding;

namespace {

TEST(DecimalNumber, RoundingModesDifferOnlyOnExactTies) {
    struct Case {
        double value;
        int decimals;
        const char* halfEven;
        const char* halfAway;
    };
    // With the last kept digit even, a tie splits the modes: 0.125 gives 0.12 or 0.13. With it odd
    // they agree: 0.135 gives 0.14. The double nearest 9.995 lies slightly below it, but at 15
    // digits it reads as 9.995, a true tie that rounds to 10.
    const Case cases[] = {
        {2.5, 0, "2", "3"},         {3.5, 0, "4", "4"},          {-2.5, 0, "-2", "-3"},  {0.125, 2, "0.12", "0.13"},
        {0.135, 2, "0.14", "0.14"}, {0.1251, 2, "0.13", "0.13"}, {9.995, 2, "10", "10"}, {0.004, 2, "0", "0"},
        {0.5, 0, "0", "1"},         {0.05, 0, "0", "0"},
    };
    for (const Case& c : cases) {
        DecimalNumber n = DecimalNumber::FromDouble(c.value, 15);
        EXPECT_EQ(n.Rounded(c.decimals, Rounding::HalfToEven).ToGeneral(15), c.halfEven) << c.value;
        EXPECT_EQ(n.Rounded(c.decimals, Rounding::HalfAwayFromZero).ToGeneral(15), c.halfAway) << c.value;
    }
}

TEST(DecimalNumber, HalvingIsExact) {
    DecimalNumber kibi = DecimalNumber::FromInteger(1).DividedBy1024();
    // Dividing by 1024 is ten halvings, and each can add one fraction digit, hence ten places.
    EXPECT_EQ(kibi.ToFixed(10, false), "0.0009765625");
    DecimalNumber big = DecimalNumber::FromInteger(std::numeric_limits<std::uint64_t>::max());
    for (int i = 0; i < 6; ++i) big = big.DividedBy1024();
    // 2^64 - 1 over 2^60 = 16 - 2^-60, all 60 fraction digits kept.
    EXPECT_EQ(big.ToFixed(60, false), "15.999999999999999999132638262011596452794037759304046630859375");
    EXPECT_EQ(DecimalNumber::FromInteger(3).Halved().ToGeneral(15), "1.5");
}

TEST(DecimalNumber, FixedFormGroupsThousandsAndPads) {
    EXPECT_EQ(DecimalNumber::FromInteger(1234567).ToFixed(2, true), "1,234,567.00");
    EXPECT_EQ(DecimalNumber::FromInteger(999).ToFixed(1, true), "999.0");
    EXPECT_EQ(DecimalNumber::FromInteger(1000).ToFixed(0, true), "1,000");
    EXPECT_EQ(DecimalNumber::FromInteger(0).ToFixed(3, true), "0.000");
    // Rounding carries through all the nines and adds a digit, so grouping must follow it.
    EXPECT_EQ(DecimalNumber::FromDouble(999999.996, 15).ToFixed(2, true), "1,000,000.00");
    // The second argument makes the number negative; the first is the magnitude.
    EXPECT_EQ(DecimalNumber::FromInteger(5, true).ToFixed(1, false), "-5.0");
}

TEST(DecimalNumber, ComparesSignedValues) {
    auto n = [](double v) { return DecimalNumber::FromDouble(v, 15); };
    // The same value must compare equal whether it came from a double or an integer.
    EXPECT_EQ(n(1000).Compare(DecimalNumber::FromInteger(1000)), 0);
    EXPECT_LT(n(999.9999).Compare(n(1000)), 0);
    EXPECT_GT(n(1000.0001).Compare(n(1000)), 0);
    EXPECT_LT(n(-5).Compare(n(3)), 0);
    // Between two negatives the order of magnitudes is reversed.
    EXPECT_GT(n(-3).Compare(n(-5)), 0);
    EXPECT_LT(n(0).Compare(n(0.001)), 0);
    // Negative zero must not count as less than zero.
    EXPECT_EQ(n(-0.0).Compare(n(0)), 0);
}

} // namespace
