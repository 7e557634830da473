#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace KestinCommon {

// Money and energy texts. English conventions: '.' before the decimals, no
// thousands separators in these forms.
class NumberUtils {
public:
    // Tolerance for comparing single-precision amounts.
    static constexpr float PRECISION = 1e-6f;

    // Short amount with a K/M/G/T suffix for the tree's energy texts.
    // decimalPlaces must be 0 to 15 (std::out_of_range otherwise).
    static std::string ToKMG(double data, int decimalPlaces);

    // "$" and the amount: two decimals when it has a fraction, none otherwise
    // ("$12", "$12.50", "$-3").
    static std::string ToDollar(double d);

    // Whole cents as the money texts show them ("F2": half away from zero on
    // the 15-digit form), so 1499.9999999 dollars built from small awards is
    // 150000 cents, as "$1500.00" says. NaN is 0; amounts beyond the 64-bit
    // range saturate.
    static std::int64_t ToCents(double dollars);
    // Whether `cash` covers `price`, compared in cents, so cash that reads
    // as enough is enough. The game's price checks go through here. False
    // when either is NaN.
    static bool CanAfford(double cash, double price);

    // Fixed point with `decimals` places (0 to 99), rounded half away from
    // zero on the value's 15-significant-digit form; "F2" is ToFixed(v, 2).
    static std::string ToFixed(double value, int decimals);
    // Shortest text of at most `precision` significant digits without
    // trailing zeros; exponent form from 1E+15 up and below 1E-04.
    static std::string ToGeneral(double value, int precision = 15);

    // One whole number in a .NET numeric format: D, X, N, F or G, each with
    // an optional precision of up to two digits, or a pattern of '0' and '#'
    // digits; empty: plain. FormatError (std::invalid_argument) otherwise.
    static std::string FormatInteger(std::int64_t value, std::string_view specifier);
    // `format` with .NET's composite rules ("{0}", "{1:D2}", "{0,5}", "{{")
    // and whole-number arguments. FormatError on a bad format.
    static std::string FormatComposite(std::string_view format, std::initializer_list<std::int64_t> args);

    // Round to `decimals` places (0 to 15) with ties to even, acting on the
    // double's stored value: scale, round to a whole number, scale back.
    static double Round(double value, int decimals);

private:
    static std::string NonFiniteText(double value);
};

} // namespace KestinCommon
