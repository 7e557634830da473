#pragma once
#include <string>

// One generated leaderboard entry.
struct RankData {
    std::string mail; // masked name shown
    std::string date; // "MM/dd/yyyy"
    double num = 0;   // amount shown, in dollars

    template <class V>
    void Fields(V& v) {
        v("mail", mail);
        v("date", date);
        v("num", num);
    }
};
