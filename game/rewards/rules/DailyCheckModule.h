#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "game/core/record/IModule.h"

struct PlayerData;
struct DailyCheckConfig;

// Daily check-in rules. A day is 24 hours from the last check-in, not a
// calendar day; the streak survives while check-ins are under 48 hours apart.
class DailyCheckModule : public IModule {
public:
    static constexpr int dailyCheckInterval = 7;

    // p[0]: PlayerData*, p[1]: const std::vector<DailyCheckConfig>*.
    void Init(const std::vector<std::any>& p) override;

    bool isNewUser() const;
    int checkedDays() const;
    // Ticks of the local clock.
    std::int64_t lastDateTime() const;

    bool IsDiscontinuous() const;
    // Also true while the clock reads earlier than the last check-in: moving
    // the clock back must not hand out another day.
    bool IsCheckedToday() const;
    // Records a check-in now. Does not save.
    void CheckToday();

    // A broken streak or a finished cycle starts a new one. Applied at
    // start-up, and again wherever a check-in is offered, so a game left
    // running for days still offers day 1 of the next cycle.
    void ApplyCycleReset();
    // The days a cycle really has: seven, or fewer when the configuration
    // lists fewer rewards.
    int CycleLength() const;
    // The reward of the check-in due now; none when today's is done or the
    // configuration has no row for the next day.
    std::optional<double> DueReward() const;

    const std::vector<DailyCheckConfig>* Configs() const { return configs; }

private:
    // Whole days from the last check-in to now, truncated toward zero.
    std::int64_t WholeDaysSinceLast() const;

    PlayerData* playerData = nullptr;
    const std::vector<DailyCheckConfig>* configs = nullptr;
};
