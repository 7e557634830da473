#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

// Gift-card kinds. The names double as picture and button names, so they
// are spelled as the assets spell them. There is no kind 0.
enum class CardsType : int {
    paypal = 1,
    visa = 2,
    mastercard = 3,
    amazon = 4,
    gp = 5,
    appstore = 6,
    ps = 7,
    steam = 8,
    xbox = 9,
};

// States only move forward: none -> Processing -> Verifying -> InReview or Failed.
enum class CardsExchangeState : int {
    none = 0,
    Failed = 1,
    Processing = 2,
    Verifying = 3,
    InReview = 4,
};

// The names the layout uses: card buttons and pictures by kind, badges and
// views by state. Saves keep the numbers.
template <>
struct engine::EnumNames<CardsType> {
    static constexpr std::array<std::pair<std::string_view, CardsType>, 9> entries{{
        {"paypal", CardsType::paypal},
        {"visa", CardsType::visa},
        {"mastercard", CardsType::mastercard},
        {"amazon", CardsType::amazon},
        {"gp", CardsType::gp},
        {"appstore", CardsType::appstore},
        {"ps", CardsType::ps},
        {"steam", CardsType::steam},
        {"xbox", CardsType::xbox},
    }};
};

template <>
struct engine::EnumNames<CardsExchangeState> {
    static constexpr std::array<std::pair<std::string_view, CardsExchangeState>, 5> entries{{
        {"none", CardsExchangeState::none},
        {"Failed", CardsExchangeState::Failed},
        {"Processing", CardsExchangeState::Processing},
        {"Verifying", CardsExchangeState::Verifying},
        {"InReview", CardsExchangeState::InReview},
    }};
};
