#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/record/CardsType.h"
#include "game/core/record/GuideState.h"
#include "game/core/record/PlayerDataRanges.h"
#include "game/core/record/RankData.h"

// Field order is the order of the keys in PlayerData.json; keep it. Each
// field names its range beside it (see PlayerDataRanges.h); a load brings
// values out of range into it and names them in a warning.

// Prize fragments and the lucky wheel's progress.
struct ExchangeAwardsData {
    int psNum = 0;
    int SwNum = 0;
    int IpNum = 0;
    int processNum_Rotarytable = 0;
    std::vector<int> giftBox = std::vector<int>(4, 0); // below 1: box not opened yet

    template <class F>
    void RangedFields(F& f) {
        using namespace PlayerDataRanges;
        f("psNum", psNum, Count);
        f("SwNum", SwNum, Count);
        f("IpNum", IpNum, Count);
        f("processNum_Rotarytable", processNum_Rotarytable, Between(0, 20));
        f("giftBox", giftBox, Flag);
    }
    template <class V>
    void Fields(V& v) {
        PlayerDataRanges::Visit(*this, v);
    }
};

// One gift-card exchange: a pair of amount and card kind.
struct ExchangeCardData {
    CardsType type{}; // 0 until set; real kinds start at 1
    CardsExchangeState state = CardsExchangeState::none;
    double AwardsNum = 0;
    std::string email;
    int day1 = 0;
    int day2 = 0;
    int adNumProcess = 0;
    int adNumVerifying = 0;
    int currAdNumProcess = 0;
    int currAdNumVerifying = 0;
    std::int64_t tick = 0; // start of the current stage, local ticks

    template <class F>
    void RangedFields(F& f) {
        using namespace PlayerDataRanges;
        // A kind or state the game does not know matches no card it looks
        // for, so such a card only sits there; moved to a known one it would
        // become another card.
        f("type", type, Any);
        f("state", state, Any);
        f("AwardsNum", AwardsNum, Money);
        f("email", email, Any);
        // A stage of more than a century is no stage.
        f("day1", day1, Between(0, 36'500));
        f("day2", day2, Between(0, 36'500));
        f("adNumProcess", adNumProcess, Count);
        f("adNumVerifying", adNumVerifying, Count);
        f("currAdNumProcess", currAdNumProcess, Count);
        f("currAdNumVerifying", currAdNumVerifying, Count);
        f("tick", tick, Tick);
    }
    template <class V>
    void Fields(V& v) {
        PlayerDataRanges::Visit(*this, v);
    }
};

// The player's whole progress. A default-constructed record is the one a
// new player starts with.
struct PlayerData {
    int level = 1;
    double exp = 0;
    double money = 0;
    int useRain = 0;
    int useFeed = 0;
    int processNum = 0;
    std::int64_t LoginLastTimeTick = 0;
    GuideState guideState = GuideState::none;
    std::int64_t dailyCheck_LastTimeTick = 0;
    int dailyCheck_NewUserFirstNotAD = 0;
    int dailyCheck_checkDays = 0;
    std::vector<int> taskIdList;
    std::vector<int> taskProcess;
    int awardsProcess = 0;
    std::vector<RankData> ranklist;
    ExchangeAwardsData exchangeAwardsData;
    std::vector<ExchangeCardData> exchangeCardData;

    template <class F>
    void RangedFields(F& f) {
        using namespace PlayerDataRanges;
        f("level", level, Between(1, MaxCount));
        f("exp", exp, Money);
        f("money", money, Money);
        f("useRain", useRain, Count);
        f("useFeed", useFeed, Count);
        f("processNum", processNum, Count);
        f("LoginLastTimeTick", LoginLastTimeTick, Tick);
        f("guideState", guideState, OneOf(GuideState::none, GuideState::complete));
        f("dailyCheck_LastTimeTick", dailyCheck_LastTimeTick, Tick);
        f("dailyCheck_NewUserFirstNotAD", dailyCheck_NewUserFirstNotAD, Flag);
        f("dailyCheck_checkDays", dailyCheck_checkDays, Between(0, 7));
        f("taskIdList", taskIdList, Count);
        f("taskProcess", taskProcess, Count);
        f("awardsProcess", awardsProcess, Count);
        f("ranklist", ranklist, Nested);
        f("exchangeAwardsData", exchangeAwardsData, Nested);
        f("exchangeCardData", exchangeCardData, Nested);
    }
    template <class V>
    void Fields(V& v) {
        PlayerDataRanges::Visit(*this, v);
    }
};
