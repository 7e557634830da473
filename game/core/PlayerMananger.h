#pragma once
#include <memory>
#include <string>

#include "game/cashout/rules/ExchangeCardsModule.h"
#include "game/common/runtime/SingleModel.h"
#include "game/core/record/PlayerDataPrefs.h"
#include "game/core/record/PrizeType.h"
#include "game/rewards/rules/DailyCheckModule.h"
#include "game/rewards/rules/TaskModule.h"

// Owner of the player's state at run time: the record with its file, and the
// three modules that keep rules over parts of it.
class PlayerMananger : public SingleModel<PlayerMananger> {
public:
    // Loads (or creates) the record from the engine's data folder, builds the
    // modules and saves. Runs again from scratch when called again, which a
    // test world does for each new engine.
    void Init();
    // The same with an explicit storage folder.
    void Init(const std::string& dataDir);

    PlayerData& playerData();

    void AddExp(double exp);
    void AddMoney(double money);
    void AddPrize(PrizeType type, double num);
    void AddAdCount(int num);
    void AddDay(int day);
    void Save();

    DailyCheckModule dailyCheckModule;
    TaskModule taskModule;
    ExchangeCardsModule exchangeCardsModule;

private:
    std::unique_ptr<PlayerDataPrefs> playerDataPrefs;
};
