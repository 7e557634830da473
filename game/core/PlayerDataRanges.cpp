/*
 * Forces the numbers of a player record into fixed bounds and reports which fields had to change.
 * Clamp passes fields by reference through a single Clamper, which corrects them in place and
 * gathers the names of those it altered. An empty result means that nothing was corrected.
 */
#include "game/core/PlayerDataRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/common/utils/DateTime.h"
#include "game/core/PlayerData.h"

namespace PlayerDataRanges {

namespace {

class Clamper {
public:
    template <class T>
    void Into(T& value, T low, T high, const std::string& name) {
        // The low bound must not exceed the high one, or std::clamp is undefined. A level of 0
        // with bounds from 1 becomes 1 and is reported.
        T clamped = std::clamp(value, low, high);
        if (clamped != value) Changed(name);
        value = clamped;
    }
    void Count(int& value, const std::string& name) { Into(value, 0, MaxCount, name); }
    void Tick(std::int64_t& value, const std::string& name) {
        // The type is spelled out because a plain 0 is an int and would clash with the 64-bit
        // value in deduction.
        Into<std::int64_t>(value, 0, KestinCommon::DateTime::MaxTicks, name);
    }
    void Finite(double& value, const std::string& name) {
        // Only NaN and the infinities are reset; negative or very large finite amounts stay as
        // they are.
        if (std::isfinite(value)) return;
        value = 0;
        Changed(name);
    }
    void Counts(std::vector<int>& values, const std::string& name) {
        for (int& value : values) Count(value, name);
    }

    std::vector<std::string> changed;

private:
    void Changed(const std::string& name) {
        // List entries share one name, so three bad entries in taskProcess are reported once.
        if (std::find(changed.begin(), changed.end(), name) == changed.end()) changed.push_back(name);
    }
};

} // namespace

std::vector<std::string> Clamp(PlayerData& r) {
    Clamper c;
    c.Into(r.level, 1, MaxCount, "level");
    c.Finite(r.exp, "exp");
    c.Finite(r.money, "money");
    c.Count(r.useRain, "useRain");
    c.Count(r.useFeed, "useFeed");
    c.Count(r.processNum, "processNum");
    c.Tick(r.LoginLastTimeTick, "LoginLastTimeTick");
    // Goes through an int because Into needs a reference to a plain number; a step past complete
    // becomes complete.
    int step = static_cast<int>(r.guideState);
    c.Into(step, static_cast<int>(GuideState::none), static_cast<int>(GuideState::complete), "guideState");
    r.guideState = static_cast<GuideState>(step);
    c.Tick(r.dailyCheck_LastTimeTick, "dailyCheck_LastTimeTick");
    c.Into(r.dailyCheck_NewUserFirstNotAD, 0, 1, "dailyCheck_NewUserFirstNotAD");
    c.Into(r.dailyCheck_checkDays, 0, 7, "dailyCheck_checkDays");
    c.Counts(r.taskIdList, "taskIdList");
    c.Counts(r.taskProcess, "taskProcess");
    c.Count(r.awardsProcess, "awardsProcess");
    for (RankData& entry : r.ranklist) c.Finite(entry.num, "ranklist.num");
    ExchangeAwardsData& awards = r.exchangeAwardsData;
    c.Count(awards.psNum, "exchangeAwardsData.psNum");
    c.Count(awards.SwNum, "exchangeAwardsData.SwNum");
    c.Count(awards.IpNum, "exchangeAwardsData.IpNum");
    c.Into(awards.processNum_Rotarytable, 0, 20, "exchangeAwardsData.processNum_Rotarytable");
    // A box of 3 becomes 1 and one of -1 becomes 0, so opened and unopened boxes keep their
    // meaning.
    for (int& box : awards.giftBox) c.Into(box, 0, 1, "exchangeAwardsData.giftBox");
    for (ExchangeCardData& card : r.exchangeCardData) {
        c.Finite(card.AwardsNum, "exchangeCardData.AwardsNum");
        // A stage of more than a century is no stage.
        c.Into(card.day1, 0, 36'500, "exchangeCardData.day1");
        c.Into(card.day2, 0, 36'500, "exchangeCardData.day2");
        c.Count(card.adNumProcess, "exchangeCardData.adNumProcess");
        c.Count(card.adNumVerifying, "exchangeCardData.adNumVerifying");
        c.Count(card.currAdNumProcess, "exchangeCardData.currAdNumProcess");
        c.Count(card.currAdNumVerifying, "exchangeCardData.currAdNumVerifying");
        c.Tick(card.tick, "exchangeCardData.tick");
    }
    // Names come in the order of their first correction.
    return c.changed;
}

} // namespace PlayerDataRanges
