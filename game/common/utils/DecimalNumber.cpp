/*
 * Does decimal arithmetic on a string of digits and a point position, so halving is exact and
 * rounding acts on decimal digits. Doubles and integers enter through the factories, and each
 * result built from new digits goes through the private constructor, which normalises it.
 * Comparison, rounding and the zero test rely on that form. The two text methods round first and
 * lay out the digits afterwards, because a carry can move the point.
 */
#include "game/common/utils/DecimalNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace KestinCommon {

DecimalNumber::DecimalNumber(bool isNegative, std::string digitText, int point)
    : negative(isNegative),
      digits(std::move(digitText)),
      pointPos(point) {
    Normalize();
}

// Restores the stored form: "00120" with pointPos 3 loses two leading zeros, giving "12" with
// pointPos 1, still 1.2. Dropping trailing zeros leaves pointPos alone. Text of zeros only becomes
// empty digits, which is what IsZero tests.
void DecimalNumber::Normalize() {
    std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        digits.clear();
        pointPos = 0;
        return;
    }
    digits.erase(0, lead);
    pointPos -= static_cast<int>(lead);
    digits.erase(digits.find_last_not_of('0') + 1);
}

DecimalNumber DecimalNumber::FromDouble(double value, int significantDigits) {
    if (!std::isfinite(value)) throw std::invalid_argument("DecimalNumber needs a finite value");
    significantDigits = std::clamp(significantDigits, 1, 17);
    char buffer[64];
    // Scientific form puts one digit before the separator, hence the precision of one less. 1234.5
    // at 5 digits prints as 1.2345e+03, giving digits "12345" and pointPos 4. The sign is taken
    // separately, and the loop keeps only digits, so the locale's separator does not matter.
    std::snprintf(buffer, sizeof buffer, "%.*e", significantDigits - 1, std::fabs(value));
    std::string mantissa;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') mantissa.push_back(*p);
    }
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    return DecimalNumber(std::signbit(value), std::move(mantissa), exponent + 1);
}

DecimalNumber DecimalNumber::FromInteger(std::uint64_t magnitude, bool negative) {
    std::string text = std::to_string(magnitude);
    int length = static_cast<int>(text.size());
    return DecimalNumber(negative, std::move(text), length);
}

DecimalNumber DecimalNumber::Abs() const {
    DecimalNumber copy = *this;
    copy.negative = false;
    return copy;
}

DecimalNumber DecimalNumber::Rounded(int decimals, Rounding mode) const {
    if (IsZero()) return *this;
    // Number of stored digits that survive. It is widened so that a large `decimals` cannot
    // overflow the sum.
    long long keep = static_cast<long long>(pointPos) + decimals;
    if (keep >= static_cast<long long>(digits.size())) return *this;
    if (keep < 0) return DecimalNumber(); // below half of the last kept place

    std::size_t k = static_cast<std::size_t>(keep);
    char dropped = digits[k];
    bool restNonZero = k + 1 < digits.size(); // no trailing zeros are stored
    bool lastOdd = k > 0 && ((digits[k - 1] - '0') % 2 == 1);
    // 2.345 to 2 places keeps "234" and drops a lone 5: HalfAwayFromZero gives 2.35, while
    // HalfToEven gives 2.34 because 4 is even. With any digit after the 5 the value is above half
    // and goes up in both modes.
    bool up = dropped > '5' || (dropped == '5' && (restNonZero || mode == Rounding::HalfAwayFromZero || lastOdd));

    std::string kept = digits.substr(0, k);
    int point = pointPos;
    if (up) {
        long long i = static_cast<long long>(k) - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        // Every kept digit was 9, or none was kept. 9.99 to 1 place turns "99" into "100" with the
        // point moved to 2, which is 10.
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++point;
        } else {
            ++kept[i];
        }
    }
    return DecimalNumber(negative, std::move(kept), point);
}

// Long division by 2 from the left. 15 gives "07" with remainder 1, then a final 5, so "075" at
// pointPos 2, normalised to 7.5. The remainder is at most 1, so each quotient is a single digit.
DecimalNumber DecimalNumber::Halved() const {
    std::string out;
    out.reserve(digits.size() + 1);
    int remainder = 0;
    for (char c : digits) {
        int current = remainder * 10 + (c - '0');
        out.push_back(static_cast<char>('0' + current / 2));
        remainder = current % 2;
    }
    if (remainder) out.push_back('5');
    return DecimalNumber(negative, std::move(out), pointPos);
}

DecimalNumber DecimalNumber::DividedBy1024() const {
    DecimalNumber result = *this;
    for (int i = 0; i < 10; ++i) result = result.Halved();
    return result;
}

std::string GroupThousands(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const std::size_t lead = digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The first group has `lead` digits: 7 digits put commas before indexes 1 and 4. The test
        // for index 0 prevents a leading comma when the length divides by 3. A sign would be
        // counted as a digit, so ToFixed adds it afterwards.
        if (i != 0 && i % 3 == lead) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

int DecimalNumber::CompareMagnitude(const DecimalNumber& other) const {
    if (IsZero() || other.IsZero()) return (IsZero() ? 0 : 1) - (other.IsZero() ? 0 : 1);
    if (pointPos != other.pointPos) return pointPos < other.pointPos ? -1 : 1;
    // With equal pointPos the first digits have the same weight, so text order is numeric order. A
    // prefix such as "12" sorts below "123", which is right for fractions.
    int c = digits.compare(other.digits);
    return (c > 0) - (c < 0);
}

int DecimalNumber::Compare(const DecimalNumber& other) const {
    bool a = IsNegative();
    bool b = other.IsNegative();
    if (a != b) return a ? -1 : 1;
    int magnitude = CompareMagnitude(other);
    return a ? -magnitude : magnitude;
}

std::string DecimalNumber::ToFixed(int decimals, bool groupThousands) const {
    decimals = std::max(decimals, 0);
    DecimalNumber r = Rounded(decimals, Rounding::HalfAwayFromZero);
    int size = static_cast<int>(r.digits.size());
    // Positions outside the stored digits read as zero. 0.05 is "5" with pointPos -1, so two
    // decimals read indexes -1 and 0 and give "05".
    auto digitAt = [&](int i) { return i >= 0 && i < size ? r.digits[i] : '0'; };

    std::string whole;
    if (r.pointPos <= 0) whole = "0";
    for (int i = 0; i < r.pointPos; ++i) whole.push_back(digitAt(i));
    if (groupThousands) whole = GroupThousands(whole);

    std::string text = r.IsNegative() ? "-" : "";
    text += whole;
    if (decimals > 0) {
        text.push_back('.');
        for (int i = r.pointPos; i < r.pointPos + decimals; ++i) text.push_back(digitAt(i));
    }
    return text;
}

std::string DecimalNumber::ToGeneral(int precision) const {
    precision = std::max(precision, 1);
    // This choice of decimals makes Rounded keep exactly `precision` digits.
    DecimalNumber r = IsZero() ? *this : Rounded(precision - pointPos, Rounding::HalfAwayFromZero);
    if (r.IsZero()) return "0";
    int size = static_cast<int>(r.digits.size());
    // Taken after rounding: 999.6 at precision 3 becomes 1000, whose exponent 3 is no longer below
    // the precision, so it prints as 1E+03.
    int exponent = r.pointPos - 1;
    std::string text = r.IsNegative() ? "-" : "";
    if (exponent > -5 && exponent < precision) {
        if (r.pointPos <= 0) {
            text += "0." + std::string(-r.pointPos, '0') + r.digits;
        } else if (r.pointPos >= size) {
            text += r.digits + std::string(r.pointPos - size, '0');
        } else {
            text += r.digits.substr(0, r.pointPos) + "." + r.digits.substr(r.pointPos);
        }
        return text;
    }
    text.push_back(r.digits[0]);
    if (size > 1) text += "." + r.digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + exponentText;
}

} // namespace KestinCommon
