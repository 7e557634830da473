#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// Opt-in names for an enum, for files that spell values out as words.
// Specialise next to the enum:
//   template <> struct EnumNames<GuideState> {
//       static constexpr std::array<std::pair<std::string_view, GuideState>, 2> entries{{
//           {"none", GuideState::none}, {"done", GuideState::done}}};
//   };
// Record JSON does not use this; saves keep the integer so renaming a value
// never breaks an old save.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::entries;
};

// Names are matched exactly (case-sensitive).
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& [entryName, value] : EnumNames<E>::entries) {
        if (entryName == name) return value;
    }
    return std::nullopt;
}

// Empty for a value that has no entry. With aliases, the first entry wins.
template <NamedEnum E>
constexpr std::string_view EnumToName(E value) {
    for (const auto& [entryName, entryValue] : EnumNames<E>::entries) {
        if (entryValue == value) return entryName;
    }
    return {};
}

} // namespace engine
