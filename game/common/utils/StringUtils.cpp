/*
 * Parses numbers out of text and builds display strings. ToSizeSuffix in the header turns a value
 * into text, reads it back with ReadInt64 and hands the result to SizeSuffixOf, which takes off
 * the sign before SizeSuffixOfMagnitude picks the unit. Parsing failures come back as an empty
 * optional or 0, not as exceptions; a bad number of decimals does throw.
 */
#include "game/common/utils/StringUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/ui/Utf8.h"
#include "game/common/utils/DecimalNumber.h"

namespace KestinCommon {
namespace {

// Space plus the five control characters from tab to carriage return, whatever the locale.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int64_t> StringUtils::ReadInt64(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // An unsigned parse accepts no sign of its own, so "+-5" fails here. Comparing the end pointer
    // refuses trailing characters such as "12a", and the error code covers numbers beyond 64 bits.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int64_t>::max();
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
    // refused without one.
    if (magnitude > maxPositive + (negative ? 1 : 0)) return std::nullopt;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // Through unsigned so the most negative value does not overflow.
    return static_cast<std::int64_t>(0 - magnitude);
}

std::string StringUtils::SizeSuffixOf(std::int64_t value, int decimalPlaces) {
    if (decimalPlaces < 0 || decimalPlaces > 28) throw std::out_of_range("Size decimals must be between 0 and 28");
    if (value < 0) {
        // The magnitude as unsigned: negating the most negative size would overflow.
        std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
        return "-" + SizeSuffixOfMagnitude(magnitude, 1);
    }
    return SizeSuffixOfMagnitude(static_cast<std::uint64_t>(value), decimalPlaces);
}

// The unit moves up at 1000 although the divisor is 1024, so no more than three digits stand
// before the point until the last suffix is reached. 1536 with one decimal becomes 1.5 KB; 1000
// moves up as well and is about 0.977 KB.
std::string StringUtils::SizeSuffixOfMagnitude(std::uint64_t magnitude, int decimalPlaces) {
    const DecimalNumber thousand = DecimalNumber::FromInteger(1000);
    DecimalNumber size = DecimalNumber::FromInteger(magnitude);
    std::size_t suffix = 0;
    // Test the rounded number so 999.96 KB reads 1.0 MB rather than 1,000.0 KB.
    while (suffix + 1 < SizeSuffixes.size() &&
           size.Rounded(decimalPlaces, Rounding::HalfToEven).Compare(thousand) >= 0) {
        size = size.DividedBy1024();
        ++suffix;
    }
    return size.ToFixed(decimalPlaces, true) + " " + std::string(SizeSuffixes[suffix]);
}

std::string StringUtils::ToRepeatStr(std::string_view s, int count) {
    std::string text;
    // Must come before the reserve, where a negative count cast to an unsigned size would be
    // enormous.
    if (count <= 0) return text;
    text.reserve(s.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text += s;
    return text;
}

// Scans for the first digit, so a sign or point in front is ignored: "-3.5" gives 3.5 and ".5"
// gives 5.
float StringUtils::FindFloat(std::string_view content) {
    std::size_t start = 0;
    while (start < content.size() && !IsDigit(content[start])) ++start;
    if (start == content.size()) return 0.0f;
    std::size_t end = start;
    while (end < content.size() && IsDigit(content[end])) ++end;
    // The point is taken only with a digit behind it: "7." reads as 7, and "1.2.3" stops after
    // 1.2.
    if (end + 1 < content.size() && content[end] == '.' && IsDigit(content[end + 1])) {
        end += 2;
        while (end < content.size() && IsDigit(content[end])) ++end;
    }
    float value = 0.0f;
    auto [stop, error] = std::from_chars(content.data() + start, content.data() + end, value);
    if (error != std::errc() || stop != content.data() + end || !std::isfinite(value)) return 0.0f;
    return value;
}

std::string StringUtils::Colored(std::string_view content, std::string_view color) {
    std::string text = "<color=";
    text += color;
    text += ">";
    text += content;
    text += "</color>";
    return text;
}

std::string StringUtils::LastStr(std::string_view s, int count) {
    if (count <= 0) return {};
    // Holds the byte offset at which each character starts. For "héllo" these are 0, 1, 3, 4 and
    // 5, so the last 3 characters begin at byte 3 and give "llo".
    std::vector<std::size_t> starts = engine::utf8::Starts(s);
    if (static_cast<std::size_t>(count) >= starts.size()) return std::string(s);
    return std::string(s.substr(starts[starts.size() - static_cast<std::size_t>(count)]));
}

} // namespace KestinCommon
