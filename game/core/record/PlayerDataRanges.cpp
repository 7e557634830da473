#include "game/core/record/PlayerDataRanges.h"

#include "game/core/record/PlayerData.h"

namespace PlayerDataRanges {

// Here rather than inline: one place builds the walk over the whole record.
std::vector<std::string> Clamp(PlayerData& record) { return ClampFields(record); }

} // namespace PlayerDataRanges
