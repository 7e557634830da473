#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

// Where a window is in its life; the window manager reads and writes it.
enum class WindowStatus { Start = 0, Active = 1, End = 2, Hide = 3, Destroyed = 4 };

template <>
struct engine::EnumNames<WindowStatus> {
    static constexpr std::array<std::pair<std::string_view, WindowStatus>, 5> entries{{
        {"Start", WindowStatus::Start},
        {"Active", WindowStatus::Active},
        {"End", WindowStatus::End},
        {"Hide", WindowStatus::Hide},
        {"Destroyed", WindowStatus::Destroyed},
    }};
};
