#pragma once
#include <string>
#include <vector>

struct PlayerData;

// The ranges a readable record's values must lie in. A hand-edited or
// damaged file can hold any number; the rules above the record add to its
// counts and subtract its times, so out of range they would overflow.
namespace PlayerDataRanges {

// Counts never go past this; a player reaches it in no lifetime, and
// adding to it cannot overflow a 32-bit count.
inline constexpr int MaxCount = 1'000'000'000;

// Brings every value into its range and names the fields it changed:
// instants into 0001 .. 9999, counts into 0 .. MaxCount, the check-in's
// days into 0 .. 7, flags into 0 .. 1, the tutorial's step into its known
// steps, money and energy to a finite number (anything else is 0).
std::vector<std::string> Clamp(PlayerData& record);

} // namespace PlayerDataRanges
