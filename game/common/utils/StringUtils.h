#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/json/EnumNames.h"
#include "game/common/utils/NumberUtils.h"

namespace KestinCommon {

class StringUtils {
public:
    // A value's plain text: strings as they are, booleans as True/False,
    // named enums by name (number otherwise), doubles in the general format
    // (floats with 7 digits), types with ToString() or operator<< through those.
    template <class T>
    static std::string ToText(const T& value);

    // Byte size in steps of 1024 ("1.5 KB", "976.6 KB"); the value is read
    // through its text as a 64-bit integer, and anything else counts as 0.
    // A negative size always shows one decimal. decimalPlaces: 0 to 28
    // (std::out_of_range otherwise).
    template <class T>
    static std::string ToSizeSuffix(const T& value, int decimalPlaces);

    // `s` repeated `count` times; empty for count 0 or below.
    static std::string ToRepeatStr(std::string_view s, int count);

    // First decimal number ("3.2" in "OpenGL ES 3.2 build 7"), 0 when there is
    // none or it does not fit a float.
    static float FindFloat(std::string_view content);

    // Rich-text colour markup.
    static std::string Colored(std::string_view content, std::string_view color);

    // Last `count` characters (UTF-8 code points, never a split character),
    // all of `s` when shorter, empty for count 0 or below.
    static std::string LastStr(std::string_view s, int count);

    // Whole number text with optional sign and surrounding white space.
    static std::optional<std::int64_t> ReadInt64(std::string_view text);

private:
    static constexpr std::array<std::string_view, 9> SizeSuffixes{"bytes", "KB", "MB", "GB", "TB",
                                                                  "PB",    "EB", "ZB", "YB"};
    static std::string SizeSuffixOf(std::int64_t value, int decimalPlaces);
    static std::string SizeSuffixOfMagnitude(std::uint64_t magnitude, int decimalPlaces);
};

template <class T>
std::string StringUtils::ToText(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        return value ? std::string(value) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_enum_v<V>) {
        if constexpr (engine::NamedEnum<V>) {
            std::string_view name = engine::EnumToName(value);
            if (!name.empty()) return std::string(name);
        }
        return std::to_string(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
        return NumberUtils::ToGeneral(static_cast<double>(value), std::is_same_v<V, float> ? 7 : 15);
    } else if constexpr (std::is_integral_v<V>) {
        return std::to_string(value);
    } else if constexpr (requires { value.ToString(); }) {
        return std::string(value.ToString());
    } else {
        static_assert(
            requires(std::ostream & out) { out << value; }, "ToText needs a value with a text form");
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

template <class T>
std::string StringUtils::ToSizeSuffix(const T& value, int decimalPlaces) {
    return SizeSuffixOf(ReadInt64(ToText(value)).value_or(0), decimalPlaces);
}

} // namespace KestinCommon
