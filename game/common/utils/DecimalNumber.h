#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace KestinCommon {

enum class Rounding { HalfAwayFromZero, HalfToEven };

// A run of digits with ',' between thousands: "1234567" -> "1,234,567".
std::string GroupThousands(std::string_view digits);

// A decimal number held as text digits, so money and size texts round on the
// decimal digits the player reads rather than on the binary double.
// Value = 0.d1d2d3... x 10^pointPos; digits carry no leading or trailing zeros.
class DecimalNumber {
public:
    DecimalNumber() = default;

    // The double's decimal form with `significantDigits` digits (1 to 17),
    // rounded to nearest by the C library. Finite values only.
    static DecimalNumber FromDouble(double value, int significantDigits);
    static DecimalNumber FromInteger(std::uint64_t magnitude, bool negative = false);

    bool IsZero() const { return digits.empty(); }
    bool IsNegative() const { return negative && !IsZero(); }
    DecimalNumber Abs() const;

    // Rounded to `decimals` places after the point (decimals may be negative).
    DecimalNumber Rounded(int decimals, Rounding mode) const;
    // Exactly half of this number; the digits grow by at most one.
    DecimalNumber Halved() const;
    // Exact division by 1024 (ten halvings).
    DecimalNumber DividedBy1024() const;

    // -1, 0 or 1, comparing signed values.
    int Compare(const DecimalNumber& other) const;

    // Fixed point with exactly `decimals` places (rounded half away from
    // zero), ',' between thousands when asked. Never "-0".
    std::string ToFixed(int decimals, bool groupThousands) const;
    // General form: fixed point while the exponent is above -5 and below
    // `precision`, otherwise d.dddE+XX; rounds to `precision` significant
    // digits half away from zero first.
    std::string ToGeneral(int precision) const;

private:
    DecimalNumber(bool negative, std::string digits, int pointPos);
    void Normalize();
    int CompareMagnitude(const DecimalNumber& other) const;

    bool negative = false;
    std::string digits;
    int pointPos = 0;
};

} // namespace KestinCommon
