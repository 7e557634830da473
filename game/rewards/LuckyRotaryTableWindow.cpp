/*
 * Runs a paid prize wheel with a gift-box bar beside it. Begin charges the price and starts the
 * wheel; when the wheel stops it calls RoundEndCB with an award id, which pays the prize times the
 * multiplier that BtnBieshu set. Bar count and opened boxes live in the player record, while the
 * bar widget tracks passed stages and is set up from the record by InitBar. UpdateUI redraws
 * texts, gift lights and odds from that state, and starts a new bar round once the four boxes are
 * open.
 */
#include "game/rewards/LuckyRotaryTableWindow.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/json/EnumNames.h"
#include "engine/ui/Text.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"
#include "game/rewards/Rotarytable.h"
#include "game/tree/ClickProcessUI.h"
#include "game/ui/UINodes.h"

namespace {

// RoundEndCB pays from these three amounts and NextSpinOdds labels from them, so a changed value
// alters the payout and the shown odds together. They are for a single-price spin: at the double
// price 200 becomes 400.
constexpr double moneyAward = 200;
constexpr double goldMoneyAward = 2000;
constexpr int goldFragments = 10;

// A reference into the live player record: writes through it change the player's data at once, but
// GiftClick and UpdateUI still call Save after theirs.
ExchangeAwardsData& Awards() { return PlayerMananger::Instance().playerData().exchangeAwardsData; }

std::string Counter(int have, int set) { return std::to_string(have) + "/" + std::to_string(set); }

std::string Pieces(int count, const char* kind) {
    return std::to_string(count) + " " + kind + (count == 1 ? " piece" : " pieces");
}

} // namespace

LuckyRotaryTableWindow::LuckyRotaryTableWindow() {
    RegisterMessage("Begin", [this](const std::string&) { Begin(); });
    RegisterMessage("BtnBieshu", [this](const std::string& argument) {
        if (auto index = UINodes::IndexArgument(argument, "LuckyRotaryTableWindow.BtnBieshu", "an index"))
            BtnBieshu(*index);
    });
    RegisterMessage("GiftClick", [this](const std::string& argument) {
        if (auto index = UINodes::IndexArgument(argument, "LuckyRotaryTableWindow.GiftClick", "an index"))
            GiftClick(*index);
    });
    RegisterMessage("CloseWindow", [this](const std::string&) { FinishWindow(); });
    RegisterMessage("ShowOdds", [this](const std::string& argument) { ShowOdds(argument != "false"); });
}

void LuckyRotaryTableWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("needMoney", needMoney);
    b("currPS", currPS);
    b("currIP", currIP);
    b("currSw", currSw);
    b("rotarytable", rotarytable);
    b("clickProcessUI", clickProcessUI);
    b("btnBeishu1", btnBeishu1);
    b("btnBeishu2", btnBeishu2);
    b("giftEffect", giftEffect);
    b("oddsPanel", oddsPanel);
    b("txt_odds", txt_odds);
}

void LuckyRotaryTableWindow::OnStart() {
    WindowBase::OnStart();
    UINodes::SetActive(oddsPanel, false);
    ExchangeAwardsData& awards = Awards();
    // An old or edited record may hold fewer boxes, or a count off the bar.
    if (awards.giftBox.size() < static_cast<std::size_t>(barStages)) awards.giftBox.resize(barStages, 0);
    awards.processNum_Rotarytable = std::clamp(awards.processNum_Rotarytable, 0, spinsOnBar);
    // Wheel and bar come before BtnBieshu, whose UpdateUI already asks the wheel for its odds and
    // the bar for its passed stages.
    if (Rotarytable* wheel = rotarytable.Get()) wheel->Init(static_cast<int>(AwardsID.size()), AwardsID);
    InitBar();
    BtnBieshu(0);
}

void LuckyRotaryTableWindow::InitBar() {
    if (ClickProcessUI* bar = clickProcessUI.Get()) {
        bar->Init(
            Awards().processNum_Rotarytable, spinsOnBar, barStages, [this](int num) { ClickProcessCallBack(num); },
            false);
    }
}

// A missing wheel counts as standing still, so the window can still be closed.
bool LuckyRotaryTableWindow::Turning() const {
    const Rotarytable* wheel = rotarytable.Get();
    return wheel && wheel->isPlaying;
}

double LuckyRotaryTableWindow::Price() const {
    return ConfigManager::gameConfig().prizeExchange.rotarytableNeedMoney * beihshu;
}

// RoundEndCB pays on this window, so closing waits until the wheel has stopped.
void LuckyRotaryTableWindow::FinishWindow() {
    if (Turning()) return;
    WindowBase::FinishWindow();
}

void LuckyRotaryTableWindow::UpdateUI() {
    ExchangeAwardsData& awards = Awards();
    // GiftClick writes 1 into an opened box, so a sum of 4 means the four boxes are open and the
    // round is over. ClearGiftBox must run before InitBar, which starts the bar from the count it
    // has just zeroed.
    if (GiftBoxSum() > 3) {
        ClearGiftBox();
        if (ClickProcessUI* bar = clickProcessUI.Get()) bar->ClearProcess();
        // The bar's passed stages start over too, so no box lights again
        // before its five spins.
        InitBar();
        PlayerMananger::Instance().Save();
    }
    const PrizeExchange& sets = ConfigManager::gameConfig().prizeExchange;
    if (engine::Text* t = currPS.Get()) t->SetText(Counter(awards.psNum, sets.ps));
    if (engine::Text* t = currIP.Get()) t->SetText(Counter(awards.IpNum, sets.Iphone));
    if (engine::Text* t = currSw.Get()) t->SetText(Counter(awards.SwNum, sets._switch));
    if (engine::Text* t = needMoney.Get()) t->SetText(KestinCommon::NumberUtils::ToDollar(Price()));
    // A gift lights when its stage is passed and its box is unopened: with 2 stages passed and box
    // 0 open, box 1 alone is lit. Without a bar, passed is 0 and no gift lights.
    const int passed = clickProcessUI ? clickProcessUI->PassedStage() : 0;
    for (std::size_t i = 0; i < giftEffect.size(); ++i) {
        const bool open = i < awards.giftBox.size() && awards.giftBox[i] >= 1;
        UINodes::SetActive(giftEffect[i], static_cast<int>(i) < passed && !open);
    }
    if (engine::Text* t = txt_odds.Get()) t->SetText(PrizeOdds::Text("Chances of the next spin", NextSpinOdds()));
}

void LuckyRotaryTableWindow::Begin() {
    const double cost = Price();
    if (!KestinCommon::NumberUtils::CanAfford(PlayerMananger::Instance().playerData().money, cost)) return;
    Rotarytable* wheel = rotarytable.Get();
    // The charge follows a successful start, so a wheel that is missing or still turning costs
    // nothing. The wheel reports its stop from a later Update, after the price is taken.
    if (!wheel || !wheel->Begin([self = engine::Handle<LuckyRotaryTableWindow>(this)](int t) {
            // Paid whatever became of the window; the display follows if it is there.
            if (LuckyRotaryTableWindow* window = self.Get()) window->RoundEndCB(t);
        }))
        return;
    if (ClickProcessUI* bar = clickProcessUI.Get()) Awards().processNum_Rotarytable = bar->Add();
    if (GameManager::Instance) GameManager::Instance->AddMoney(-cost);
    else PlayerMananger::Instance().AddMoney(-cost);
    UpdateUI();
}

void LuckyRotaryTableWindow::RoundEndCB(int t) {
    // BtnBieshu is refused during a turn, so this is the multiplier the spin was charged at.
    const int m = static_cast<int>(beihshu);
    PlayerMananger& player = PlayerMananger::Instance();
    switch (static_cast<PrizeType>(t)) {
    case PrizeType::Money: player.AddPrize(PrizeType::Money, moneyAward * m); break;
    case PrizeType::IPhoneFrag:
    case PrizeType::PSFrag:
    case PrizeType::SwtichFrag: player.AddPrize(static_cast<PrizeType>(t), m); break;
    // The two big prizes have no kind of their own to add: paid as the cash
    // and the fragments they stand for.
    case PrizeType::GoldMoney: player.AddPrize(PrizeType::Money, goldMoneyAward * m); break;
    case PrizeType::GoldFrag:
        // One draw picks the kind for the whole amount: 10 fragments, or 20 at the double price,
        // all of the same kind. The upper bound is left out, so the draw is 1, 2 or 3.
        player.AddPrize(static_cast<PrizeType>(engine::Random::Range(1, 4)), goldFragments * m);
        break;
    default: engine::Log::Error("LuckyRotaryTableWindow: award id " + std::to_string(t) + " pays nothing"); break;
    }
    UpdateUI();
    engine::Log::Info(std::string(engine::EnumToName(static_cast<PrizeType>(t))));
}

void LuckyRotaryTableWindow::BtnBieshu(int index) {
    if (Turning()) return;
    // Index 1 doubles and another index means the single price. Price, payout and odds labels read
    // this value, hence the UpdateUI afterwards.
    beihshu = index == 1 ? 2.0f : 1.0f;
    UINodes::SetActive(btnBeishu2, beihshu == 2);
    UINodes::SetActive(btnBeishu1, beihshu == 1);
    UpdateUI();
}

void LuckyRotaryTableWindow::GiftClick(int index) {
    if (Turning()) return;
    std::vector<int>& boxes = Awards().giftBox;
    if (index < 0 || static_cast<std::size_t>(index) >= boxes.size()) return;
    // Only a box whose five spins were made opens.
    const int passed = clickProcessUI ? clickProcessUI->PassedStage() : 0;
    if (index >= passed) return;
    if (boxes[static_cast<std::size_t>(index)] >= 1) return;
    // Saved before UpdateUI, which, if this was the fourth box, clears the boxes, restarts the bar
    // and saves again.
    boxes[static_cast<std::size_t>(index)] = 1;
    PlayerMananger::Instance().Save();
    UpdateUI();
}

int LuckyRotaryTableWindow::GiftBoxSum() const {
    int sum = 0;
    for (int value : Awards().giftBox) sum += value;
    return sum;
}

void LuckyRotaryTableWindow::ClearGiftBox() {
    Awards().giftBox = std::vector<int>(barStages, 0);
    Awards().processNum_Rotarytable = 0;
}

void LuckyRotaryTableWindow::ClickProcessCallBack(int num) { (void)num; }

void LuckyRotaryTableWindow::ShowOdds(bool show) {
    UpdateUI();
    UINodes::SetActive(oddsPanel, show);
}

std::vector<PrizeChance> LuckyRotaryTableWindow::NextSpinOdds() const {
    const Rotarytable* wheel = rotarytable.Get();
    if (!wheel) return {};
    const std::vector<double> shares = wheel->SectorShares();
    std::map<int, double> byAward;
    // Several sectors can carry the same award, so their shares are added: with the default
    // AwardsID, award 0 collects sectors 1, 4 and 6. The shares start from the wheel's present
    // angle and so change after a spin.
    for (std::size_t sector = 0; sector < shares.size() && sector < AwardsID.size(); ++sector)
        byAward[AwardsID[sector]] += shares[sector];
    const int m = static_cast<int>(beihshu);
    std::vector<PrizeChance> out;
    for (const auto& [id, chance] : byAward) {
        std::string label;
        switch (static_cast<PrizeType>(id)) {
        case PrizeType::Money: label = KestinCommon::NumberUtils::ToDollar(moneyAward * m); break;
        case PrizeType::IPhoneFrag: label = Pieces(m, "phone"); break;
        case PrizeType::PSFrag: label = Pieces(m, "console"); break;
        case PrizeType::SwtichFrag: label = Pieces(m, "handheld"); break;
        case PrizeType::GoldMoney: label = KestinCommon::NumberUtils::ToDollar(goldMoneyAward * m); break;
        case PrizeType::GoldFrag: label = std::to_string(goldFragments * m) + " pieces of a random kind"; break;
        default: label = "award " + std::to_string(id); break;
        }
        out.push_back({label, chance});
    }
    return out;
}
