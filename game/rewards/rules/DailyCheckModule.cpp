/*
 * Runs the check-in cycle on the player record, using the count of days done and the tick of the
 * last check-in. ApplyCycleReset belongs before DueReward: without it a full count finds no reward
 * and a broken streak carries on. CheckToday then moves the count and restarts the clock.
 */
#include "game/rewards/rules/DailyCheckModule.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"

void DailyCheckModule::Init(const std::vector<std::any>& p) {
    playerData = std::any_cast<PlayerData*>(p.at(0));
    configs = std::any_cast<const std::vector<DailyCheckConfig>*>(p.at(1));
    ApplyCycleReset();
}

bool DailyCheckModule::isNewUser() const { return playerData->dailyCheck_NewUserFirstNotAD <= 0; }

int DailyCheckModule::checkedDays() const { return playerData->dailyCheck_checkDays; }

std::int64_t DailyCheckModule::lastDateTime() const { return playerData->dailyCheck_LastTimeTick; }

std::int64_t DailyCheckModule::WholeDaysSinceLast() const {
    return (engine::Clock::LocalTicks() - lastDateTime()) / engine::Clock::TicksPerDay;
}

// The division drops the remainder: 47 hours gives 1 and keeps the streak, 48 hours gives 2 and
// breaks it.
bool DailyCheckModule::IsDiscontinuous() const { return WholeDaysSinceLast() > 1; }

bool DailyCheckModule::IsCheckedToday() const {
    // Within a day before the last check-in the truncation gives 0 as well;
    // further back it is negative, which is "today" too.
    return engine::Clock::LocalTicks() - lastDateTime() < engine::Clock::TicksPerDay;
}

void DailyCheckModule::CheckToday() {
    // Every call adds a day, so the caller has to ask IsCheckedToday first.
    playerData->dailyCheck_checkDays += 1;
    playerData->dailyCheck_NewUserFirstNotAD = 1;
    playerData->dailyCheck_LastTimeTick = engine::Clock::LocalTicks();
}

int DailyCheckModule::CycleLength() const {
    const int listed = configs ? static_cast<int>(std::min<std::size_t>(configs->size(), dailyCheckInterval)) : 0;
    return listed;
}

void DailyCheckModule::ApplyCycleReset() {
    // A finished cycle keeps its full count until 24 hours after the last check-in, then falls to
    // 0.
    if (IsDiscontinuous() || (playerData->dailyCheck_checkDays >= CycleLength() && !IsCheckedToday()))
        playerData->dailyCheck_checkDays = 0;
}

std::optional<double> DailyCheckModule::DueReward() const {
    const int day = playerData->dailyCheck_checkDays;
    // The count of days done is also the row of the next reward: after 2 check-ins, row 2 holds
    // the third. A null configuration has length 0 and stops here, before it is dereferenced.
    if (IsCheckedToday() || day < 0 || day >= CycleLength()) return std::nullopt;
    return (*configs)[static_cast<std::size_t>(day)].money;
}
