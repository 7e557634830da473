#pragma once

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
