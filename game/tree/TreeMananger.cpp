/*
 * Turns the saved player level and energy into the tree's working numbers and writes taps and
 * level-ups back through PlayerMananger. Init comes first, since it sets gameConfig; after each
 * change UpdateData refreshes the cached fields.
 */
#include "game/tree/TreeMananger.h"

#include <stdexcept>

#include "engine/core/Random.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"

void TreeMananger::Init() {
    rainClickCount = 0;
    feeding = false;
    raining = false;
    gameConfig = &ConfigManager::gameConfig();
    UpdateData();
}

void TreeMananger::UpdateData() {
    const PlayerData& data = PlayerMananger::Instance().playerData();
    currLevel = data.level;
    exp = data.exp;
    everyClickGetNum = EveryClickGetExp(currLevel);
    upLevelNeedNum = UpLevelNeedExp(currLevel);
}

// At level 3 with feeding on and a feedMultiple of 2, one tap gives 3 * 2 = 6; without feeding it
// gives 3.
double TreeMananger::AddExp() {
    double factor = feeding && gameConfig ? gameConfig->treeData.feedMultiple : 1;
    double gain = everyClickGetNum * factor;
    PlayerMananger::Instance().AddExp(gain);
    UpdateData();
    return gain;
}

bool TreeMananger::Uplevel() {
    PlayerData& data = PlayerMananger::Instance().playerData();
    if (upLevelNeedNum > data.exp) return false;
    data.level += 1;
    // The cost is still the old level's until UpdateData runs: level 3 with 34 energy pays 30 and
    // keeps 4.
    PlayerMananger::Instance().AddExp(-upLevelNeedNum);
    UpdateData();
    return true;
}

std::pair<double, bool> TreeMananger::GetADMoney(double money) {
    const auto& rows = (gameConfig ? *gameConfig : ConfigManager::gameConfig()).aDProduct;
    if (rows.empty()) throw std::out_of_range("The advertisement-money table has no rows");
    // Ranges include x but not y; money that fits no row uses the last one.
    const ADProduct* row = &rows.back();
    for (const auto& r : rows) {
        if (static_cast<double>(r.currMoneyRange.x) <= money && money < static_cast<double>(r.currMoneyRange.y)) {
            row = &r;
            break;
        }
    }
    float amount = engine::Random::Range(row->productRange.x, row->productRange.y);
    return {static_cast<double>(amount), row->needPlayAD > 0};
}

void TreeMananger::RainClickCountNotice() {
    // Counting down comes first, so a count of 3 yields two offers.
    rainClickCount -= 1;
    if (rainClickCount > 0) {
        auto [amount, needAd] = GetADMoney(PlayerMananger::Instance().playerData().money);
        rainOfferReady.Invoke(amount, needAd);
    }
}
