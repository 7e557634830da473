#pragma once
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/PrizeType.h"
#include "game/rewards/rules/PrizeOdds.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
class Text;
} // namespace engine
class ClickProcessUI;
class Rotarytable;

// The lucky wheel: a spin costs cash (once or twice the price), the sector
// it stops on pays cash or fragments times the same multiplier, and every
// five spins light a gift box on a bar of twenty.
class LuckyRotaryTableWindow : public WindowBase {
public:
    static constexpr int spinsOnBar = 20;
    static constexpr int barStages = 4;

    LuckyRotaryTableWindow();

    engine::Handle<engine::Text> needMoney;
    engine::Handle<engine::Text> currPS;
    engine::Handle<engine::Text> currIP;
    engine::Handle<engine::Text> currSw;
    engine::Handle<Rotarytable> rotarytable;
    engine::Handle<ClickProcessUI> clickProcessUI;
    engine::Handle<engine::SceneObject> btnBeishu1;
    engine::Handle<engine::SceneObject> btnBeishu2;
    std::vector<engine::Handle<engine::SceneObject>> giftEffect;
    float beihshu = 1;
    std::vector<int> AwardsID{2, 0, 5, 1, 0, 3, 0, 4};
    // The chances of the next spin, from the wheel's curve and sectors.
    engine::Handle<engine::SceneObject> oddsPanel;
    engine::Handle<engine::Text> txt_odds;

    void Fields(engine::FieldBinder& b) override;
    // Refused while the wheel turns.
    void FinishWindow() override;

    void UpdateUI();
    void Begin();
    void RoundEndCB(int t);
    void BtnBieshu(int index);
    void GiftClick(int index);
    int GiftBoxSum() const;
    void ClearGiftBox();
    void ClickProcessCallBack(int num);
    void ShowOdds(bool show);

    bool Turning() const;
    double Price() const;
    // The chance of each award on the next spin, labelled with what it pays
    // at the chosen multiplier.
    std::vector<PrizeChance> NextSpinOdds() const;

protected:
    void OnStart() override;

private:
    void InitBar();
};
