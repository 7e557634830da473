#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "game/common/utils/NumberUtils.h"

using KestinCommon::NumberUtils;

namespace {

struct AmountCase {
    double value;
    const char* text;
};

// GoogleTest finds this overload by the argument's type and uses it to name the failing row;
// without it the row would be printed as raw bytes.
void PrintTo(const AmountCase& c, std::ostream* out) { *out << c.value << " -> " << c.text; }

// Energy texts use two places.
class ToKMGTwoPlaces : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ToKMGTwoPlaces, ReadsAsTheTreeShowsIt) { EXPECT_EQ(NumberUtils::ToKMG(GetParam().value, 2), GetParam().text); }

// The suffix is chosen from the unrounded amount and not revised afterwards: 999.996 rounds to
// 1000 and reads "1000", not "1K", and 999,999 becomes 999.999 and then "1000K". Below one
// thousand, a result that still has a fraction gets a dollar sign and two decimals, while a whole
// one is written bare. With a suffix, trailing zeros are dropped, so 1500 reads "1.5K".
INSTANTIATE_TEST_SUITE_P(
    Amounts, ToKMGTwoPlaces,
    ::testing::Values(AmountCase{0, "0"}, AmountCase{5, "5"}, AmountCase{12.25, "$12.25"},
                      // Ties on the stored double go to the even neighbour.
                      AmountCase{0.125, "$0.12"}, AmountCase{0.375, "$0.38"},
                      // 12.345 * 100 is stored just below 1234.5.
                      AmountCase{12.345, "$12.34"}, AmountCase{999.994, "$999.99"}, AmountCase{999.996, "1000"},
                      AmountCase{-2.5, "$-2.50"}, AmountCase{-7, "-7"}, AmountCase{1000, "1K"},
                      AmountCase{1500, "1.5K"}, AmountCase{-1500, "-1.5K"}, AmountCase{999'999, "1000K"},
                      AmountCase{1'000'000, "1M"}, AmountCase{1'234'567, "1.23M"}, AmountCase{2'345'678, "2.35M"},
                      AmountCase{999'999'999, "1000M"}, AmountCase{1e9, "1G"}, AmountCase{-4.567e11, "-456.7G"},
                      AmountCase{1e12, "1T"}, AmountCase{1e15, "1000T"}, AmountCase{1e16, "10000T"},
                      // Past 15 digits the general form switches to an exponent.
                      AmountCase{1e30, "1E+18T"},
                      // A negative amount that rounds away must not read "-0".
                      AmountCase{-0.004, "0"}));

TEST(NumberUtilsToKMG, WholePlacesRoundTiesToEven) {
    EXPECT_EQ(NumberUtils::ToKMG(0.5, 0), "0");
    EXPECT_EQ(NumberUtils::ToKMG(1.5, 0), "2");
    EXPECT_EQ(NumberUtils::ToKMG(2.5, 0), "2");
    EXPECT_EQ(NumberUtils::ToKMG(-0.5, 0), "0");
    // The tie is judged after scaling: 2500 is 2.5 thousands and goes to the even 2, while 3500 is
    // 3.5 and goes to 4.
    EXPECT_EQ(NumberUtils::ToKMG(2500, 0), "2K");
    EXPECT_EQ(NumberUtils::ToKMG(3500, 0), "4K");
}

TEST(NumberUtilsToKMG, MorePlacesStillShowTwoDecimalsBelowOneThousand) {
    // The money branch always writes two decimals, rounding the kept ones again.
    EXPECT_EQ(NumberUtils::ToKMG(1.23456, 4), "$1.23");
    // Rounded twice: three places give 1.236, and the two shown decimals then give 1.24.
    EXPECT_EQ(NumberUtils::ToKMG(1.2356, 3), "$1.24");
    EXPECT_EQ(NumberUtils::ToKMG(1234.56789, 4), "1.2346K");
}

TEST(NumberUtilsToKMG, PlacesOutsideZeroToFifteenAreRejected) {
    EXPECT_THROW(NumberUtils::ToKMG(12, 16), std::out_of_range);
    EXPECT_THROW(NumberUtils::ToKMG(12, -1), std::out_of_range);
    // The limit also holds for amounts that take a suffix, not just for those below one thousand.
    EXPECT_THROW(NumberUtils::ToKMG(5e6, 16), std::out_of_range);
    EXPECT_NO_THROW(NumberUtils::ToKMG(12, 15));
}

TEST(NumberUtilsToKMG, NonFiniteValuesGetNoSuffix) {
    EXPECT_EQ(NumberUtils::ToKMG(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(NumberUtils::ToKMG(std::numeric_limits<double>::infinity(), 2), "Infinity");
    EXPECT_EQ(NumberUtils::ToKMG(-std::numeric_limits<double>::infinity(), 2), "-Infinity");
}

class ToDollarCases : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ToDollarCases, ReadsAsTheMoneyLabelShowsIt) {
    EXPECT_EQ(NumberUtils::ToDollar(GetParam().value), GetParam().text);
}

// Whether decimals appear depends on the amount given, not on the rounded one: 12 reads "$12", but
// 0.999 rounds to a whole dollar and still reads "$1.00". In the same way -0.0 gives "$0" and
// -0.001 gives "$0.00". The minus sign stands after the dollar sign.
INSTANTIATE_TEST_SUITE_P(
    Amounts, ToDollarCases,
    ::testing::Values(AmountCase{12, "$12"}, AmountCase{12.5, "$12.50"}, AmountCase{0.999, "$1.00"},
                      AmountCase{-3, "$-3"}, AmountCase{0, "$0"}, AmountCase{1234567.891, "$1234567.89"},
                      // Half away from zero on the 15-digit decimal form, not on the binary value:
                      // 2.675, 1.005 and 0.995 are all stored just below the tie.
                      AmountCase{0.125, "$0.13"}, AmountCase{2.675, "$2.68"}, AmountCase{1.005, "$1.01"},
                      AmountCase{0.995, "$1.00"}, AmountCase{0.994, "$0.99"}, AmountCase{0.5, "$0.50"},
                      AmountCase{1.5, "$1.50"}, AmountCase{2.5, "$2.50"}, AmountCase{-0.5, "$-0.50"},
                      AmountCase{-0.125, "$-0.13"}, AmountCase{-2.675, "$-2.68"}, AmountCase{-1234.5, "$-1234.50"},
                      AmountCase{99.999, "$100.00"}, AmountCase{-0.0, "$0"},
                      // Tiny negative fractions round to zero without a minus sign.
                      AmountCase{-0.001, "$0.00"}, AmountCase{1e-300, "$0.00"}, AmountCase{1e15, "$1000000000000000"},
                      AmountCase{1e20, "$100000000000000000000"},
                      // Only 15 significant digits are kept; the rest read as zeros.
                      AmountCase{123456789012345678.0, "$123456789012346000"},
                      AmountCase{1234567890123456.7, "$1234567890123460.00"},
                      AmountCase{-1e18, "$-1000000000000000000"}));

TEST(NumberUtilsRound, ActsOnTheStoredDoubleWithTiesToEven) {
    EXPECT_EQ(NumberUtils::Round(12.345, 2), 12.34);
    EXPECT_EQ(NumberUtils::Round(0.125, 2), 0.12);
    EXPECT_EQ(NumberUtils::Round(0.375, 2), 0.38);
    EXPECT_EQ(NumberUtils::Round(2.5, 0), 2.0);
    EXPECT_EQ(NumberUtils::Round(3.5, 0), 4.0);
    EXPECT_EQ(NumberUtils::Round(-2.5, 0), -2.0);
    EXPECT_EQ(NumberUtils::Round(-3.5, 0), -4.0);
    // The sign bit is checked because -0.0 == 0.0 holds, so a plain comparison would miss a
    // negative zero.
    EXPECT_FALSE(std::signbit(NumberUtils::Round(-0.4, 0)));
    // Beyond 1e16 there is no fraction left; the value passes through.
    EXPECT_EQ(NumberUtils::Round(12345678901234567e3, 2), 12345678901234567e3);
    EXPECT_THROW(NumberUtils::Round(1.0, 16), std::out_of_range);
}

TEST(NumberUtilsToFixed, PadsAndRoundsOnFifteenDigits) {
    EXPECT_EQ(NumberUtils::ToFixed(1.0, 2), "1.00");
    EXPECT_EQ(NumberUtils::ToFixed(0.0, 0), "0");
    // The carry runs through every digit, so the result has one digit more before the point.
    EXPECT_EQ(NumberUtils::ToFixed(9.995, 2), "10.00");
    EXPECT_EQ(NumberUtils::ToFixed(0.0001234, 5), "0.00012");
    EXPECT_EQ(NumberUtils::ToFixed(-999.9999, 2), "-1000.00");
    // The stored sum is slightly above 0.3. Fifteen significant digits hide that, and the places
    // beyond them are filled with zeros.
    EXPECT_EQ(NumberUtils::ToFixed(0.1 + 0.2, 17), "0.30000000000000000");
    EXPECT_EQ(NumberUtils::ToFixed(1234567.5, 0), "1234568");
    EXPECT_THROW(NumberUtils::ToFixed(1.0, -1), std::out_of_range);
}

class ToGeneralCases : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ToGeneralCases, IsTheShortFifteenDigitForm) {
    EXPECT_EQ(NumberUtils::ToGeneral(GetParam().value), GetParam().text);
}

// Plain notation runs from 0.0001 up to below 1E+15, and the choice follows the rounded value:
// 999999999999999.9 becomes 1E+15 at fifteen digits and is written that way. Exponents carry a
// sign and at least two digits.
INSTANTIATE_TEST_SUITE_P(
    Values, ToGeneralCases,
    ::testing::Values(AmountCase{0, "0"}, AmountCase{-0.0, "0"}, AmountCase{1.5, "1.5"}, AmountCase{-2.5, "-2.5"},
                      AmountCase{1000, "1000"}, AmountCase{0.1 + 0.2, "0.3"}, AmountCase{1.0 / 3, "0.333333333333333"},
                      AmountCase{2.0 / 3, "0.666666666666667"}, AmountCase{123456789012345, "123456789012345"},
                      AmountCase{999999999999999.9, "1E+15"}, AmountCase{1e15, "1E+15"},
                      AmountCase{123456789012345678.0, "1.23456789012346E+17"}, AmountCase{0.0001, "0.0001"},
                      AmountCase{0.00001, "1E-05"}, AmountCase{-0.000012345, "-1.2345E-05"},
                      AmountCase{1e100, "1E+100"}, AmountCase{5e-324, "4.94065645841247E-324"}));

TEST(NumberUtilsToGeneral, HonoursASmallerPrecision) {
    // The float widened to double is about 3.2000000477; seven digits cut off that tail.
    EXPECT_EQ(NumberUtils::ToGeneral(3.2f, 7), "3.2");
    EXPECT_EQ(NumberUtils::ToGeneral(1234567.0, 7), "1234567");
    // Eight digits do not fit a precision of seven, so the value is rounded and takes the exponent
    // form.
    EXPECT_EQ(NumberUtils::ToGeneral(12345678.0, 7), "1.234568E+07");
}

TEST(NumberUtilsPrecision, IsTheFloatNearestOneMillionth) {
    EXPECT_EQ(NumberUtils::PRECISION, 1e-6f);
    // A float cannot hold one millionth exactly, hence the small tolerance against the double.
    EXPECT_NEAR(static_cast<double>(NumberUtils::PRECISION), 1e-6, 1e-13);
}

// Cents are what the money texts show, so the price check agrees with them.
TEST(NumberUtilsCents, ReadAsTheMoneyTextsShowThem) {
    double smallAwards = 0;
    for (int i = 0; i < 5000; ++i) smallAwards += 0.3;
    // Confirms that the added-up rounding errors leave the sum just under 1500; otherwise the rows
    // using it would prove nothing.
    ASSERT_LT(smallAwards, 1500.0);
    // The fraction of a cent decides at the half: 1499.994 gives 149999 and 1499.995 gives 150000.
    // NaN counts as 0, and an amount too large for the integer stops at its highest value.
    const struct {
        double dollars;
        std::int64_t cents;
    } cases[] = {
        {0, 0},
        {12, 1200},
        {12.5, 1250},
        {0.999, 100},
        {1499.99, 149999},
        {1499.994, 149999},
        {1499.995, 150000},
        {smallAwards, 150000},
        {-3, -300},
        {-0.004, 0},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dollars);
        EXPECT_EQ(NumberUtils::ToCents(c.dollars), c.cents);
    }
}

TEST(NumberUtilsCents, CanAffordWhatTheShownCashCovers) {
    double smallAwards = 0;
    for (int i = 0; i < 5000; ++i) smallAwards += 0.3;
    // Both sides are compared as cents, so a price of 0.004 is 0 cents and can be paid with
    // nothing, and the summed awards cover 1500. NaN on either side refuses the purchase, even at
    // price 0, although ToCents(NaN) alone is 0.
    const struct {
        double cash, price;
        bool affordable;
    } cases[] = {
        {1500, 1500, true}, {1499.99, 1500, false},   {smallAwards, 1500, true},  {1500.001, 1500, true},
        {0, 0.004, true}, // a price that reads $0.00
        {-1, 0, false},     {std::nan(""), 0, false}, {1e9, std::nan(""), false}, {1200, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cash << " for " << c.price);
        EXPECT_EQ(NumberUtils::CanAfford(c.cash, c.price), c.affordable);
    }
}

TEST(NumberUtilsComposite, FollowsTheCompositeRules) {
    struct Case {
        const char* format;
        std::string expected;
    };
    // The arguments are 7, -3 and 12345. D2 counts digits without the sign, so -3 becomes "-03".
    // Doubled braces are literal ones, so "{{{0}}}" is a brace, the value and a brace. A positive
    // width aligns right and a negative one left.
    const Case cases[] = {
        {"{0:D2}", "07"},
        {"{0:D3}|{1}", "007|-3"},
        {"{1:D2}", "-03"},
        {"{{{0}}}", "{7}"},
        {"{0,4}|{0,-4}|", "   7|7   |"},
        {"{0:X2}", "07"},
        {"{2:N0}", "12,345"},
        {"{0:00}", "07"},
        {"{ 0 }", "7"},
        {"{0:D}", "7"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberUtils::FormatComposite(c.format, {7, -3, 12345}), c.expected) << c.format;

    // In order: an index past the three arguments, a missing closing brace, a stray closing brace,
    // an index that is no number, an unknown specifier and a width that is no number.
    for (const char* bad : {"{3}", "{0", "0}", "{a}", "{0:Q}", "{0,x}"})
        EXPECT_THROW(NumberUtils::FormatComposite(bad, {1, 2, 3}), std::invalid_argument) << bad;
}

// Whole numbers keep every digit, past what a double holds, and the sign
// of the lowest one.
TEST(NumberUtilsComposite, FormatsWholeNumbersExactly) {
    // The magnitude of this value is one more than the highest int64, so it cannot be negated in
    // that type to get its digits.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // N without a count means two decimals. Hexadecimal shows the two's complement bits, so -1
    // fills all sixteen digits. The "#" pattern leaves out a zero altogether, while "000" pads to
    // three digits behind the sign. An empty specifier reads like G.
    const struct {
        std::int64_t value;
        const char* specifier;
        const char* text;
    } cases[] = {
        {highest, "N0", "9,223,372,036,854,775,807"},
        {lowest, "D", "-9223372036854775808"},
        {lowest, "N0", "-9,223,372,036,854,775,808"},
        {-12345, "N", "-12,345.00"},
        {12345, "F1", "12345.0"},
        {0, "N2", "0.00"},
        {-1, "x", "ffffffffffffffff"},
        {255, "X4", "00FF"},
        {-5, "D3", "-005"},
        {0, "#", ""},
        {-42, "000", "-042"},
        {9, "G", "9"},
        {9, "", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " as " << c.specifier);
        EXPECT_EQ(NumberUtils::FormatInteger(c.value, c.specifier), c.text);
    }
    for (const char* bad : {"Q", "D100", "0.0", "N-1"})
        EXPECT_THROW(NumberUtils::FormatInteger(1, bad), std::invalid_argument) << bad;
}

} // namespace
