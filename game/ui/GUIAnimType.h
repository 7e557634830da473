#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

// How a window appears when it is opened or restored.
enum class GUIAnimType { None = 0, OutBack = 1, PunchScale = 2 };

template <>
struct engine::EnumNames<GUIAnimType> {
    static constexpr std::array<std::pair<std::string_view, GUIAnimType>, 3> entries{{
        {"None", GUIAnimType::None},
        {"OutBack", GUIAnimType::OutBack},
        {"PunchScale", GUIAnimType::PunchScale},
    }};
};
