#pragma once

// Kinds of prize the wheel and the prize window hand out; stored as int.
enum class PrizeType : int {
    Money = 0,
    IPhoneFrag = 1,
    PSFrag = 2,
    SwtichFrag = 3,
    GoldMoney = 4,
    GoldFrag = 5,
};
