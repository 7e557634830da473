#pragma once
#include <string>
#include <vector>

// The designer-authored configuration records. Plain data read from the
// "GameConfig" and "LanguageConfig" assets by the record serialiser: the JSON
// keys are the field names below, exactly as spelled. The game never writes
// these records; every field not set by the asset keeps its default here.

// Two floats; a range `x`..`y` wherever the tables use one.
struct Vector2 {
    float x = 0;
    float y = 0;

    template <class V>
    void Fields(V& v) {
        v("x", x);
        v("y", y);
    }
};

struct TreeLogicData {
    float rainSec = 0;      // length of a rain; its automatic taps are spread over it
    float rainMultiple = 0; // kept for the asset's sake; nothing reads it
    int rainClickCount = 0; // automatic taps of one rain
    float feedSec = 0;      // length of a feed
    int feedMultiple = 0;   // energy factor of every tap while a feed runs

    template <class V>
    void Fields(V& v) {
        v("rainSec", rainSec);
        v("rainMultiple", rainMultiple);
        v("rainClickCount", rainClickCount);
        v("feedSec", feedSec);
        v("feedMultiple", feedMultiple);
    }
};

// One row of the cash-offer table.
struct ADProduct {
    Vector2 currMoneyRange; // applies while x <= cash < y
    Vector2 productRange;   // the offer is drawn from x..y, both included
    int needPlayAD = 0;     // > 0: collecting needs a rewarded video

    template <class V>
    void Fields(V& v) {
        v("currMoneyRange", currMoneyRange);
        v("productRange", productRange);
        v("needPlayAD", needPlayAD);
    }
};

struct CardExchange {
    std::vector<int> ExchangeNum; // gift-card amounts in dollars, in creation order
    int adNum1 = 0;               // videos of the processing stage
    int adDay1 = 0;               // days of the processing stage
    int adNum2 = 0;               // videos of the verifying stage for the first amount (+50 per later one)
    int adDay2 = 0;               // days of the verifying stage

    template <class V>
    void Fields(V& v) {
        v("ExchangeNum", ExchangeNum);
        v("adNum1", adNum1);
        v("adDay1", adDay1);
        v("adNum2", adNum2);
        v("adDay2", adDay2);
    }
};

struct PrizeExchange {
    int ps = 0;                      // home-console fragments of a full set
    int Iphone = 0;                  // phone fragments of a full set
    int _switch = 0;                 // handheld-console fragments of a full set
    double rotarytableNeedMoney = 0; // price of one wheel spin at multiplier 1

    template <class V>
    void Fields(V& v) {
        v("ps", ps);
        v("Iphone", Iphone);
        v("_switch", _switch);
        v("rotarytableNeedMoney", rotarytableNeedMoney);
    }
};

// Row n pays the check-in made after n consecutive days.
struct DailyCheckConfig {
    double money = 0;

    template <class V>
    void Fields(V& v) {
        v("money", money);
    }
};

// One step of the multi-step video offer.
struct ProcessTaskAwardsConfig {
    int type = 0;     // kept for the asset's sake; nothing reads it
    int awardNum = 0; // dollars paid for the step

    template <class V>
    void Fields(V& v) {
        v("type", type);
        v("awardNum", awardNum);
    }
};

struct TaskConfig {
    struct Task {
        int id = 0;
        int type = 1;       // every task counts watched videos
        int target = 0;     // videos to watch
        int awardsType = 1; // every award is cash
        double awardsNum = 0;

        template <class V>
        void Fields(V& v) {
            v("id", id);
            v("type", type);
            v("target", target);
            v("awardsType", awardsType);
            v("awardsNum", awardsNum);
        }
    };

    int needAwardsNum = 0; // collected tasks for the big award
    std::vector<Task> list;

    template <class V>
    void Fields(V& v) {
        v("needAwardsNum", needAwardsNum);
        v("list", list);
    }
};

struct GameConfig {
    TreeLogicData treeData;
    std::vector<ProcessTaskAwardsConfig> processTaskAwardsConfig;
    std::vector<DailyCheckConfig> dailyCheckConfigs;
    TaskConfig taskConfig;
    PrizeExchange prizeExchange;
    CardExchange cardExchange;
    std::vector<ADProduct> aDProduct;

    template <class V>
    void Fields(V& v) {
        v("treeData", treeData);
        v("processTaskAwardsConfig", processTaskAwardsConfig);
        v("dailyCheckConfigs", dailyCheckConfigs);
        v("taskConfig", taskConfig);
        v("prizeExchange", prizeExchange);
        v("cardExchange", cardExchange);
        v("aDProduct", aDProduct);
    }
};

struct TextData {
    int id = 0;
    std::string msg;

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("msg", msg);
    }
};

struct LanguageConfig {
    std::vector<TextData> TextDatas;

    template <class V>
    void Fields(V& v) {
        v("TextDatas", TextDatas);
    }
};
