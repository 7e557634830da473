/*
 * Rounds amounts and turns them into text. Text output and cent counts go through DecimalNumber at
 * a limited number of significant digits, which hides the small errors of binary fractions, while
 * Round works on the stored double. Since ToCents reads its count from the same fixed-point form
 * that ToFixed gives, CanAfford agrees with the amounts a player sees.
 */
#include "game/common/utils/NumberUtils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "game/common/utils/DecimalNumber.h"

namespace KestinCommon {
namespace {

constexpr std::array<double, 16> powersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Doubles this large have no fractional digits left to round.
constexpr double roundLimit = 1e16;

// A tie goes up only when the whole number below is odd: 2.5 gives 2, 3.5 gives 4, and -2.5 has -3
// below it and gives -2.
double RoundToEven(double x) {
    double down = std::floor(x);
    double fraction = x - down; // exact for doubles
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(down, 2.0) != 0.0)) return down + 1.0;
    return down;
}

bool HasFraction(double value) { return std::fmod(value, 1.0) != 0.0; }

} // namespace

std::string NumberUtils::NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

double NumberUtils::Round(double value, int decimals) {
    if (decimals < 0 || decimals > 15) throw std::out_of_range("Rounding digits must be between 0 and 15");
    // Written as a negation so that NaN, which fails every comparison, is returned unchanged along
    // with the infinities.
    if (!(std::fabs(value) < roundLimit)) return value;
    double scale = powersOfTen[decimals];
    double rounded = RoundToEven(value * scale) / scale;
    // Keep the sign of a value that rounds to zero from turning into "-0".
    return rounded == 0.0 ? 0.0 : rounded;
}

std::string NumberUtils::ToFixed(double value, int decimals) {
    if (decimals < 0 || decimals > 99) throw std::out_of_range("Fixed-point decimals must be between 0 and 99");
    if (!std::isfinite(value)) return NonFiniteText(value);
    return DecimalNumber::FromDouble(value, 15).ToFixed(decimals, false);
}

std::string NumberUtils::ToGeneral(double value, int precision) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return DecimalNumber::FromDouble(value, precision).ToGeneral(precision);
}

// The choice of decimals looks at the unrounded value, so 12.001 reads "$12.00" while 12 reads
// "$12".
std::string NumberUtils::ToDollar(double d) { return "$" + ToFixed(d, HasFraction(d) ? 2 : 0); }

std::int64_t NumberUtils::ToCents(double dollars) {
    if (std::isnan(dollars)) return 0;
    // Beyond this a cent count would not fit; no real balance gets near it.
    constexpr double limit = 9.0e16;
    // The infinities end here or on the next line, so only finite values are converted below.
    if (dollars >= limit) return std::numeric_limits<std::int64_t>::max();
    if (dollars <= -limit) return std::numeric_limits<std::int64_t>::min();
    // Dropping the point from the two-decimal text leaves the cents: 12.5 gives "12.50", then
    // "1250". A leading '-' stays and from_chars reads it.
    std::string fixed = DecimalNumber::FromDouble(dollars, 15).ToFixed(2, false);
    std::string digits;
    digits.reserve(fixed.size());
    for (char c : fixed) {
        if (c != '.') digits.push_back(c);
    }
    std::int64_t cents = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), cents);
    return cents;
}

bool NumberUtils::CanAfford(double cash, double price) {
    if (std::isnan(cash) || std::isnan(price)) return false;
    return ToCents(cash) >= ToCents(price);
}

std::string NumberUtils::ToKMG(double data, int decimalPlaces) {
    if (decimalPlaces < 0 || decimalPlaces > 15)
        throw std::out_of_range("ToKMG decimalPlaces must be between 0 and 15");
    if (!std::isfinite(data)) return NonFiniteText(data);

    double a = std::fabs(data);
    // The unit is chosen by size without the sign, so negative amounts get the same suffixes.
    if (a < 1e3) {
        double rounded = Round(data, decimalPlaces);
        // Only fractional amounts read as money here.
        return HasFraction(rounded) ? "$" + ToFixed(rounded, 2) : ToFixed(rounded, 0);
    }
    double divisor = 1e12;
    const char* suffix = "T";
    if (a < 1e6) {
        divisor = 1e3;
        suffix = "K";
    } else if (a < 1e9) {
        divisor = 1e6;
        suffix = "M";
    } else if (a < 1e12) {
        divisor = 1e9;
        suffix = "G";
    }
    // Rounding comes after the division, so the decimals count in the chosen unit: 1234567 with 2
    // places becomes 1.234567, then "1.23M".
    return ToGeneral(Round(data / divisor, decimalPlaces)) + suffix;
}

} // namespace KestinCommon
