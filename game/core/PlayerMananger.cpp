/*
 * Keeps the player's record in memory and passes changes to it or to the three modules that hold
 * rules over it. Init has to run first: it loads the record, then gives each module the record's
 * address with its part of the game config. Until then playerData throws, and so do the methods
 * here that go through it. AddExp saves at once, while AddPrize notifies the GameManager when
 * there is one.
 */
#include "game/core/PlayerMananger.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "engine/runtime/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/config/ConfigManager.h"

void PlayerMananger::Init() {
    engine::Engine* engine = engine::Engine::Current();
    Init(engine ? engine->Options().dataDir : std::string());
}

void PlayerMananger::Init(const std::string& dataDir) {
    playerDataPrefs = std::make_unique<PlayerDataPrefs>(dataDir);
    playerDataPrefs->Load();
    PlayerData* data = &playerDataPrefs->playerData;

    const GameConfig& config = ConfigManager::gameConfig();
    // Modules are replaced along with the record: the address they were given by an earlier Init
    // belongs to a record freed when playerDataPrefs was reassigned above.
    dailyCheckModule = DailyCheckModule();
    dailyCheckModule.Init({data, &config.dailyCheckConfigs});
    taskModule = TaskModule();
    taskModule.Init({data, &config.taskConfig});
    exchangeCardsModule = ExchangeCardsModule();
    exchangeCardsModule.Init({data, &config.cardExchange});

    // The tutorial begins with the daily check-in.
    if (data->guideState == GuideState::none) data->guideState = GuideState::checkday;
    data->LoginLastTimeTick = engine::Clock::LocalTicks();
    Save();
}

PlayerData& PlayerMananger::playerData() {
    if (!playerDataPrefs) throw std::logic_error("PlayerMananger used before Init");
    return playerDataPrefs->playerData;
}

void PlayerMananger::AddExp(double exp) {
    playerData().exp += exp;
    Save();
}

void PlayerMananger::AddMoney(double money) {
    // Called for its check alone: before Init it throws here, ahead of the null playerDataPrefs
    // being used below.
    playerData();
    playerDataPrefs->AddMoney(money);
}

void PlayerMananger::AddPrize(PrizeType type, double num) {
    PlayerData& data = playerData();
    // Fragments are whole: a fractional amount is cut toward zero.
    int whole = static_cast<int>(std::trunc(num));
    // 2.7 fragments add 2 and -2.7 take 2 away, while money keeps its fraction. Kinds without a
    // case return before any notice or save.
    switch (type) {
    case PrizeType::Money: data.money += num; break;
    case PrizeType::IPhoneFrag: data.exchangeAwardsData.IpNum += whole; break;
    case PrizeType::PSFrag: data.exchangeAwardsData.psNum += whole; break;
    case PrizeType::SwtichFrag: data.exchangeAwardsData.SwNum += whole; break;
    default: return;
    }
    if (GameManager::Instance) GameManager::Instance->NoticeUpdate();
    else Save();
}

void PlayerMananger::AddAdCount(int num) {
    taskModule.AddCompleteTaskProcess(num);
    exchangeCardsModule.AddAdNum(num);
}

void PlayerMananger::AddDay(int day) {
    PlayerData& data = playerData();
    if (data.dailyCheck_LastTimeTick >= 1) data.dailyCheck_LastTimeTick -= engine::Clock::TicksPerDay;
    exchangeCardsModule.AddDay(day);
}

void PlayerMananger::Save() {
    playerData();
    playerDataPrefs->SaveDataToJson();
}
