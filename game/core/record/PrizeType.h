#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

// Kinds of prize the wheel and the prize window hand out; stored as int.
enum class PrizeType : int {
    Money = 0,
    IPhoneFrag = 1,
    PSFrag = 2,
    SwtichFrag = 3,
    GoldMoney = 4,
    GoldFrag = 5,
};

// The names double as the lucky draw's cell names and the wheel's log line.
template <>
struct engine::EnumNames<PrizeType> {
    static constexpr std::array<std::pair<std::string_view, PrizeType>, 6> entries{{
        {"Money", PrizeType::Money},
        {"IPhoneFrag", PrizeType::IPhoneFrag},
        {"PSFrag", PrizeType::PSFrag},
        {"SwtichFrag", PrizeType::SwtichFrag},
        {"GoldMoney", PrizeType::GoldMoney},
        {"GoldFrag", PrizeType::GoldFrag},
    }};
};
