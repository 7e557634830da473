/*
 * Keeps the daily check-in streak on the player record. Init must run before the other methods,
 * since they read through the pointers it takes. The streak tests share one count of whole 24-hour
 * days since the last check-in.
 */
#include "game/rewards/DailyCheckModule.h"

#include "engine/core/Clock.h"
#include "game/core/GameConfig.h"
#include "game/core/PlayerData.h"

void DailyCheckModule::Init(const std::vector<std::any>& p) {
    playerData = std::any_cast<PlayerData*>(p.at(0));
    configs = std::any_cast<const std::vector<DailyCheckConfig>*>(p.at(1));
    // A broken streak or a finished cycle starts over, only at start-up.
    if (IsDiscontinuous() || (playerData->dailyCheck_checkDays == dailyCheckInterval && !IsCheckedToday()))
        playerData->dailyCheck_checkDays = 0;
}

bool DailyCheckModule::isNewUser() const { return playerData->dailyCheck_NewUserFirstNotAD <= 0; }

int DailyCheckModule::checkedDays() const { return playerData->dailyCheck_checkDays; }

std::int64_t DailyCheckModule::lastDateTime() const { return playerData->dailyCheck_LastTimeTick; }

// Thirty hours after a check-in this gives 1: not checked today, yet the streak holds. Fifty hours
// gives 2, which breaks it.
std::int64_t DailyCheckModule::WholeDaysSinceLast() const {
    return (engine::Clock::LocalTicks() - lastDateTime()) / engine::Clock::TicksPerDay;
}

bool DailyCheckModule::IsDiscontinuous() const { return WholeDaysSinceLast() > 1; }

bool DailyCheckModule::IsCheckedToday() const { return WholeDaysSinceLast() == 0; }

void DailyCheckModule::CheckToday() {
    playerData->dailyCheck_checkDays += 1;
    playerData->dailyCheck_NewUserFirstNotAD = 1;
    playerData->dailyCheck_LastTimeTick = engine::Clock::LocalTicks();
}
