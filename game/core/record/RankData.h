#pragma once
#include <string>

#include "game/core/record/PlayerDataRanges.h"

// One generated leaderboard entry.
struct RankData {
    std::string mail; // masked name shown
    std::string date; // "MM/dd/yyyy"
    double num = 0;   // amount shown, in dollars

    // Part of the player record: each field with its range.
    template <class F>
    void RangedFields(F& f) {
        using namespace PlayerDataRanges;
        f("mail", mail, Any);
        f("date", date, Any);
        f("num", num, Money);
    }
    template <class V>
    void Fields(V& v) {
        PlayerDataRanges::Visit(*this, v);
    }
};
