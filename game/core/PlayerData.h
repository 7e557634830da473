#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/cashout/CardsType.h"
#include "game/rewards/RankData.h"
#include "game/ui/GuideState.h"

// Field order is the order of the keys in PlayerData.json; keep it.

// Prize fragments and the lucky wheel's progress.
struct ExchangeAwardsData {
    int psNum = 0;
    int SwNum = 0;
    int IpNum = 0;
    int processNum_Rotarytable = 0;
    std::vector<int> giftBox = std::vector<int>(4, 0); // below 1: box not opened yet

    template <class V>
    void Fields(V& v) {
        v("psNum", psNum);
        v("SwNum", SwNum);
        v("IpNum", IpNum);
        v("processNum_Rotarytable", processNum_Rotarytable);
        v("giftBox", giftBox);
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

    template <class V>
    void Fields(V& v) {
        v("type", type);
        v("state", state);
        v("AwardsNum", AwardsNum);
        v("email", email);
        v("day1", day1);
        v("day2", day2);
        v("adNumProcess", adNumProcess);
        v("adNumVerifying", adNumVerifying);
        v("currAdNumProcess", currAdNumProcess);
        v("currAdNumVerifying", currAdNumVerifying);
        v("tick", tick);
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

    template <class V>
    void Fields(V& v) {
        v("level", level);
        v("exp", exp);
        v("money", money);
        v("useRain", useRain);
        v("useFeed", useFeed);
        v("processNum", processNum);
        v("LoginLastTimeTick", LoginLastTimeTick);
        v("guideState", guideState);
        v("dailyCheck_LastTimeTick", dailyCheck_LastTimeTick);
        v("dailyCheck_NewUserFirstNotAD", dailyCheck_NewUserFirstNotAD);
        v("dailyCheck_checkDays", dailyCheck_checkDays);
        v("taskIdList", taskIdList);
        v("taskProcess", taskProcess);
        v("awardsProcess", awardsProcess);
        v("ranklist", ranklist);
        v("exchangeAwardsData", exchangeAwardsData);
        v("exchangeCardData", exchangeCardData);
    }
};
