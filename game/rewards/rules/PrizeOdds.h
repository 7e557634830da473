#pragma once
#include <string>
#include <vector>

// The chances a luck game shows its player, one line a prize.
struct PrizeChance {
    std::string label;
    double chance = 0; // 0..1
};

namespace PrizeOdds {

// "50%", "12.5%": whole percentages as such, others to one decimal.
std::string Percent(double chance);
std::string Text(const std::string& title, const std::vector<PrizeChance>& chances);

} // namespace PrizeOdds
