/*
 * Formats prize chances as text, a title followed by one line a prize.
 */
#include "game/rewards/rules/PrizeOdds.h"

#include <cmath>
#include <cstdio>

std::string PrizeOdds::Percent(double chance) {
    char text[32];
    const double value = chance * 100;
    // The tolerance absorbs binary rounding: 0.07 * 100 comes out slightly above 7 and still
    // prints as "7%".
    if (std::abs(value - std::round(value)) < 1e-9) std::snprintf(text, sizeof text, "%.0f%%", value);
    else std::snprintf(text, sizeof text, "%.1f%%", value);
    return text;
}

std::string PrizeOdds::Text(const std::string& title, const std::vector<PrizeChance>& chances) {
    std::string text = title;
    for (const PrizeChance& line : chances) text += "\n" + line.label + ": " + Percent(line.chance);
    return text;
}
