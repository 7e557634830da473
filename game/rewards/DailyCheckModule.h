#pragma once
#include <cstdint>
#include <vector>

#include "game/core/IModule.h"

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
    bool IsCheckedToday() const;
    // Records a check-in now. Does not save.
    void CheckToday();

    const std::vector<DailyCheckConfig>* Configs() const { return configs; }

private:
    // Whole days from the last check-in to now, truncated toward zero.
    std::int64_t WholeDaysSinceLast() const;

    PlayerData* playerData = nullptr;
    const std::vector<DailyCheckConfig>* configs = nullptr;
};
