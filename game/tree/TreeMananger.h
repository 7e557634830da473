#pragma once
#include <utility>

#include "engine/core/Event.h"
#include "game/common/runtime/SingleModel.h"

struct GameConfig;

// Rules of the tree: energy per tap, level-up cost, boost flags and the roll
// that turns the player's cash into an advertisement-money offer.
class TreeMananger : public SingleModel<TreeMananger> {
public:
    void Init();
    void UpdateData();
    // One tap's energy, multiplied while feeding; saved at once.
    double AddExp();
    bool Uplevel();
    // (amount, needs an advertisement). Throws std::out_of_range when the
    // configuration has no advertisement-money rows.
    std::pair<double, bool> GetADMoney(double money);
    void RainClickCountNotice();

    static double EveryClickGetExp(int lv) { return lv; }
    static double UpLevelNeedExp(int lv) { return lv * 10.0; }

    // The single advertisement-notice panel shows the rain's next offer;
    // it subscribes here (amount, needs an advertisement).
    engine::Event<double, bool> rainOfferReady;

    const GameConfig* gameConfig = nullptr;
    bool feeding = false;
    bool raining = false;
    int rainClickCount = 0;
    double exp = 0;
    double everyClickGetNum = 1;
    double upLevelNeedNum = 20;
    int currLevel = 0;
};
