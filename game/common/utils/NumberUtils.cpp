/*
 * Turns doubles and 64-bit whole numbers into display text and compares amounts as whole cents.
 * Text for a double goes through a DecimalNumber limited to a number of significant digits, while
 * Round works on the binary value itself, so the two can settle a tie differently. ToKMG rounds
 * with Round and then prints with ToGeneral or ToFixed; CanAfford rests on ToCents, which reads
 * its digits back from fixed-point text. FormatComposite parses the braces and leaves the
 * arguments to FormatInteger. Nothing is kept between calls, and a bad format throws FormatError.
 */
#include "game/common/utils/NumberUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/DecimalNumber.h"

namespace KestinCommon {
namespace {

// Indexed by the decimals argument of Round, hence 16 entries for 0 to 15.
constexpr std::array<double, 16> powersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Doubles this large have no fractional digits left to round.
constexpr double roundLimit = 1e16;

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. It holds below zero too: -2.5 has
// the floor -3 and the fraction 0.5, and as -3 is odd the result is -2.
double RoundToEven(double x) {
    double down = std::floor(x);
    double fraction = x - down; // exact for doubles
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(down, 2.0) != 0.0)) return down + 1.0;
    return down;
}

bool HasFraction(double value) { return std::fmod(value, 1.0) != 0.0; }

// Negating the lowest int64 directly would overflow. Adding 1 before the negation and again after
// the cast to unsigned gives 9223372036854775808 for it.
std::uint64_t Magnitude(std::int64_t value) {
    return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

// Negative values show their two's complement, as .NET's X does.
std::string Hexadecimal(std::int64_t value, bool upper) {
    // Sixteen hex digits hold any 64-bit value, so to_chars cannot run out of room.
    std::array<char, 16> buffer{};
    char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<std::uint64_t>(value), 16).ptr;
    std::string digits(buffer.data(), end);
    // to_chars writes lower-case letters, so only the upper-case form needs another pass.
    if (upper)
        std::transform(digits.begin(), digits.end(), digits.begin(), [](unsigned char c) { return std::toupper(c); });
    return digits;
}

// Only lengthens: a width of -1, meaning no precision was given, changes nothing. Callers pad
// before they add a minus sign, so the sign does not count towards the width.
void PadWithZeros(std::string& digits, int width) {
    if (width > static_cast<int>(digits.size())) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
}

} // namespace

// For NaN and the infinities only; a finite value would come out as an infinity, so callers test
// isfinite first.
std::string NumberUtils::NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

double NumberUtils::Round(double value, int decimals) {
    if (decimals < 0 || decimals > 15) throw std::out_of_range("Rounding digits must be between 0 and 15");
    // Written as a negated "less than" so that NaN, which fails every comparison, is returned here
    // along with the infinities.
    if (!(std::fabs(value) < roundLimit)) return value;
    double scale = powersOfTen[decimals];
    // With 0.125 and 2 decimals, 12.5 is a tie that goes to 12, giving 0.12.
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

std::string NumberUtils::FormatInteger(std::int64_t value, std::string_view specifier) {
    if (specifier.empty()) return std::to_string(value);
    char kind = specifier[0];
    std::string_view rest = specifier.substr(1);
    // One letter and at most two digits. Something like "D100" is not standard, and the pattern
    // check further down refuses it as well.
    bool standard = std::isalpha(static_cast<unsigned char>(kind)) && rest.size() <= 2 &&
                    std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (standard) {
        // -1 stands for no precision: D and X then pad nothing, and N and F fall back to 2
        // decimals.
        int precision = rest.empty() ? -1 : std::atoi(std::string(rest).c_str());
        switch (kind) {
        case 'D':
        case 'd': {
            // The precision counts digits without the sign, so -7 with "D3" gives "-007".
            std::string digits = std::to_string(Magnitude(value));
            PadWithZeros(digits, precision);
            return (value < 0 ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            // No minus is added, as the two's complement already carries the sign: -1 with "X"
            // gives sixteen F digits.
            std::string digits = Hexadecimal(value, kind == 'X');
            PadWithZeros(digits, precision);
            return digits;
        }
        case 'N':
        case 'n':
        case 'F':
        case 'f':
            return DecimalNumber::FromInteger(Magnitude(value), value < 0)
                .ToFixed(precision < 0 ? 2 : precision, kind == 'N' || kind == 'n');
        case 'G':
        case 'g': return std::to_string(value);
        default: throw FormatError("Format specifier was invalid: \"" + std::string(specifier) + "\"");
        }
    }
    if (std::all_of(specifier.begin(), specifier.end(), [](char c) { return c == '0' || c == '#'; })) {
        // The number of zeros sets the least digit count, wherever they stand: 5 with "#00" gives
        // "05". A pattern of '#' alone gives empty text for 0.
        auto zeros = static_cast<int>(std::count(specifier.begin(), specifier.end(), '0'));
        std::string digits = value == 0 && zeros == 0 ? "" : std::to_string(Magnitude(value));
        PadWithZeros(digits, zeros);
        return (value < 0 ? "-" : "") + digits;
    }
    throw FormatError("Format specifier was invalid: \"" + std::string(specifier) + "\"");
}

std::string NumberUtils::FormatComposite(std::string_view fmt, std::initializer_list<std::int64_t> args) {
    std::vector<std::int64_t> values(args);
    std::string out;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c == '}') {
            // A doubled brace stands for one literal brace. A single '}' outside an item is an
            // error.
            if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        std::size_t close = fmt.find('}', i);
        if (close == std::string_view::npos)
            throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        std::string_view item = fmt.substr(i + 1, close - i - 1);
        std::string_view specifier;
        // The colon is split off before the comma, so a comma after the colon stays part of the
        // specifier and is not taken for an alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            specifier = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        std::string_view align;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            align = item.substr(comma + 1);
            item = item.substr(0, comma);
        }
        auto trim = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        item = trim(item);
        align = trim(align);
        // The limit of six digits keeps atoi within the range of int.
        bool indexOk = !item.empty() && item.size() <= 6 &&
                       std::all_of(item.begin(), item.end(), [](char d) { return d >= '0' && d <= '9'; });
        if (!indexOk) throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        auto index = static_cast<std::size_t>(std::atoi(std::string(item).c_str()));
        if (index >= values.size())
            throw FormatError("Index (zero based) must be less than the size of the argument list: \"" +
                              std::string(fmt) + "\"");
        std::string text = FormatInteger(values[index], specifier);
        if (!align.empty()) {
            std::string_view digits = align.front() == '-' ? align.substr(1) : align;
            bool alignOk = !digits.empty() && digits.size() <= 6 &&
                           std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
            if (!alignOk) throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
            auto width = static_cast<std::size_t>(std::atoi(std::string(digits).c_str()));
            // The width is a minimum, so longer text is not cut. With 42, "{0,5}" puts three
            // spaces in front and "{0,-5}" puts three behind.
            if (text.size() < width) {
                if (align.front() == '-') text.append(width - text.size(), ' ');
                else text.insert(0, width - text.size(), ' ');
            }
        }
        out += text;
        i = close + 1;
    }
    return out;
}

std::string NumberUtils::ToDollar(double d) { return "$" + ToFixed(d, HasFraction(d) ? 2 : 0); }

std::int64_t NumberUtils::ToCents(double dollars) {
    if (std::isnan(dollars)) return 0;
    // Beyond this a cent count would not fit; no real balance gets near it.
    constexpr double limit = 9.0e16;
    // 9.0e16 dollars are 9.0e18 cents, just under the int64 maximum of about 9.22e18, so what
    // passes both checks converts without overflow. The infinities end here too.
    if (dollars >= limit) return std::numeric_limits<std::int64_t>::max();
    if (dollars <= -limit) return std::numeric_limits<std::int64_t>::min();
    // Taking the point out of two-decimal text leaves the cents: -3.25 becomes "-3.25", then
    // "-325", and from_chars reads the minus sign itself.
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
    // ToCents turns NaN into 0, so without this check a NaN price would count as free.
    if (std::isnan(cash) || std::isnan(price)) return false;
    return ToCents(cash) >= ToCents(price);
}

std::string NumberUtils::ToKMG(double data, int decimalPlaces) {
    if (decimalPlaces < 0 || decimalPlaces > 15)
        throw std::out_of_range("ToKMG decimalPlaces must be between 0 and 15");
    if (!std::isfinite(data)) return NonFiniteText(data);

    // The unit is chosen by magnitude, so a negative amount gets the same suffix as its positive
    // twin.
    double a = std::fabs(data);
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
    // 1234567 with 2 places becomes 1.234567, then 1.23, then "1.23M". ToGeneral drops trailing
    // zeros, so 1500 reads "1.5K".
    return ToGeneral(Round(data / divisor, decimalPlaces)) + suffix;
}

} // namespace KestinCommon
