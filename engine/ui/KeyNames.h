/*
 * Holds the one table that ties key names to key values, and declares the lookup that reads it.
 * The table specialises the general enum-name template, so code working through that template sees
 * the same spellings, while KeyFromName adds case folding and two aliases on top.
 */
#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// The words templates and automation scripts name keys by.
template <>
struct EnumNames<Key> {
    // The size must match the rows: 12 editing and navigation keys, 12 function keys and 26
    // letters make 50. Too many rows won't compile, but too few leave entries with an empty name,
    // which KeyFromName would match for an empty string.
    static constexpr std::array<std::pair<std::string_view, Key>, 50> entries{{
        {"Backspace", Key::Backspace},
        {"Delete", Key::Delete},
        {"Enter", Key::Enter},
        {"Escape", Key::Escape},
        {"Tab", Key::Tab},
        {"Left", Key::Left},
        {"Right", Key::Right},
        {"Home", Key::Home},
        {"End", Key::End},
        {"Up", Key::Up},
        {"Down", Key::Down},
        {"Space", Key::Space},
        {"F1", Key::F1},
        {"F2", Key::F2},
        {"F3", Key::F3},
        {"F4", Key::F4},
        {"F5", Key::F5},
        {"F6", Key::F6},
        {"F7", Key::F7},
        {"F8", Key::F8},
        {"F9", Key::F9},
        {"F10", Key::F10},
        {"F11", Key::F11},
        {"F12", Key::F12},
        {"A", Key::A},
        {"B", Key::B},
        {"C", Key::C},
        {"D", Key::D},
        {"E", Key::E},
        {"F", Key::F},
        {"G", Key::G},
        {"H", Key::H},
        {"I", Key::I},
        {"J", Key::J},
        {"K", Key::K},
        {"L", Key::L},
        {"M", Key::M},
        {"N", Key::N},
        {"O", Key::O},
        {"P", Key::P},
        {"Q", Key::Q},
        {"R", Key::R},
        {"S", Key::S},
        {"T", Key::T},
        {"U", Key::U},
        {"V", Key::V},
        {"W", Key::W},
        {"X", Key::X},
        {"Y", Key::Y},
        {"Z", Key::Z},
    }};
};

// A key by its name in any letter case ("Escape", "escape", "f11", "m"); "Esc"
// and "Return" are taken too.
std::optional<Key> KeyFromName(std::string_view name);

} // namespace engine
