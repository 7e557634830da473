/*
 * Runs the lucky draw: OnPlay asks for a rewarded video, OnVideoReward starts the light, and
 * GetItem turns the name of the cell it stopped on into a prize for the prize window. The record
 * is paid in the callbacks handed to that window, not in GetItem itself. The waitingVideo flag and
 * the light's own busy state together hold off a second draw and keep the window open. The odds
 * text reads the same cell names as the draw, so renaming a cell changes both.
 */
#include "game/rewards/LuckDarwWindow.h"

#include <map>
#include <optional>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/json/EnumNames.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"
#include "game/rewards/PrizeWindow.h"
#include "game/rewards/RoundLight.h"
#include "game/rewards/rules/PrizeOdds.h"
#include "game/ui/UINodes.h"

namespace {

// PrizeLabel spells these amounts out, as in "$20 cash" and "2 pieces", so a change here needs the
// same change there.
constexpr int moneyCount = 20;
constexpr int fragmentCount = 1;
constexpr int goldFragmentCount = 2;

// Nothing caps the first number: 12 pieces towards a set of 10 read "12/10".
std::string Counter(int have, int set) { return std::to_string(have) + "/" + std::to_string(set); }

// Points into the live record, so the caller adds to the count in place. Kinds that are not a
// single sort of piece give null, GoldFrag among them: it must be drawn into one of the three
// first.
int* FragmentCounter(PrizeType kind) {
    ExchangeAwardsData& awards = PlayerMananger::Instance().playerData().exchangeAwardsData;
    switch (kind) {
    case PrizeType::IPhoneFrag: return &awards.IpNum;
    case PrizeType::PSFrag: return &awards.psNum;
    case PrizeType::SwtichFrag: return &awards.SwNum;
    default: return nullptr;
    }
}

const char* PrizeLabel(PrizeType kind) {
    switch (kind) {
    case PrizeType::Money: return "$20 cash";
    case PrizeType::IPhoneFrag: return "1 phone piece";
    case PrizeType::PSFrag: return "1 console piece";
    case PrizeType::SwtichFrag: return "1 handheld piece";
    case PrizeType::GoldFrag: return "2 pieces of a random kind";
    // GoldMoney pays nothing whatever its name suggests: GetItem has no branch that hands it out.
    case PrizeType::GoldMoney: return "no prize";
    }
    return "";
}

} // namespace

LuckDarwWindow::LuckDarwWindow() {
    RegisterMessage("OnPlay", [this](const std::string&) { OnPlay(); });
    RegisterMessage("CloseWindow", [this](const std::string&) { FinishWindow(); });
    // Any argument other than "false" opens the panel, an empty one included.
    RegisterMessage("ShowOdds", [this](const std::string& argument) { ShowOdds(argument != "false"); });
}

void LuckDarwWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("currPS", currPS);
    b("currIP", currIP);
    b("currSw", currSw);
    b("roundLight", roundLight);
    b("oddsPanel", oddsPanel);
    b("txt_odds", txt_odds);
}

void LuckDarwWindow::OnAwake() {
    WindowBase::OnAwake();
    UINodes::SetActive(oddsPanel, false);
    // A video closed without its reward would otherwise leave Busy true, and the window could
    // neither play again nor close.
    Listen(SDKManager::Instance().rewardedVideoClosed, [this] { waitingVideo = false; });
}

void LuckDarwWindow::OnStart() {
    WindowBase::OnStart();
    if (RoundLight* light = roundLight.Get()) light->Init(0);
    UpdateUI();
}

bool LuckDarwWindow::Busy() const {
    const RoundLight* light = roundLight.Get();
    return waitingVideo || (light && light->Busy());
}

void LuckDarwWindow::FinishWindow() {
    if (Busy()) return;
    WindowBase::FinishWindow();
}

void LuckDarwWindow::UpdateUI() {
    const ExchangeAwardsData& awards = PlayerMananger::Instance().playerData().exchangeAwardsData;
    const PrizeExchange& sets = ConfigManager::gameConfig().prizeExchange;
    if (engine::Text* t = currPS.Get()) t->SetText(Counter(awards.psNum, sets.ps));
    if (engine::Text* t = currIP.Get()) t->SetText(Counter(awards.IpNum, sets.Iphone));
    if (engine::Text* t = currSw.Get()) t->SetText(Counter(awards.SwNum, sets._switch));
    if (engine::Text* t = txt_odds.Get()) {
        // The odds depend on where the light stands, so they are rebuilt on each refresh instead
        // of once at the start.
        if (const RoundLight* light = roundLight.Get()) t->SetText(OddsText(NextDrawOdds(*light)));
    }
}

void LuckDarwWindow::OnPlay() {
    if (Busy()) return;
    if (!roundLight) {
        engine::Log::Error("LuckDarwWindow: no light to run");
        return;
    }
    // Set first: with videos skipped the reward runs inside the request.
    waitingVideo = true;
    std::string result =
        SDKManager::Instance().ShowRewardedVideo([self = engine::Handle<LuckDarwWindow>(this)](const std::string&) {
            if (LuckDarwWindow* window = self.Get()) window->OnVideoReward();
        });
    if (result == "0") return;
    // The request was turned down, so the flag set above is taken back here; left set, it would
    // keep the window busy.
    waitingVideo = false;
    UINodes::ShowTip(result);
}

void LuckDarwWindow::OnVideoReward() {
    // A reward left over from an earlier video, with a run already under way, starts nothing.
    if (!waitingVideo) return;
    // Cleared before the run so that one request starts one run; from Begin on, the light's own
    // state is what Busy relies on.
    waitingVideo = false;
    RoundLight* light = roundLight.Get();
    if (!light) return;
    light->Begin([self = engine::Handle<LuckDarwWindow>(this)](int idx, engine::SceneObject* node) {
        if (LuckDarwWindow* window = self.Get()) window->GetItem(idx, node);
    });
}

void LuckDarwWindow::GetItem(int idx, engine::SceneObject* node) {
    (void)idx;
    // The cell's object name decides the prize. A missing node or a name that is no PrizeType
    // gives no kind, and nothing is handed out.
    std::optional<PrizeType> kind = node ? engine::EnumFromName<PrizeType>(node->Name()) : std::nullopt;
    PrizeWindow* prize = PrizeWindow::ins;
    // The payment reaches the record whatever became of this window.
    auto refresh = [self = engine::Handle<LuckDarwWindow>(this)] {
        if (LuckDarwWindow* window = self.Get()) window->UpdateUI();
    };
    // Builds the payment for one kind. The counter is looked up when the prize window pays, not
    // when the prize is shown, and the amount added is the count that window passes back. The
    // record is saved before the refresh.
    auto payFragments = [refresh](PrizeType paid) {
        return [refresh, paid](int count) {
            if (int* counter = FragmentCounter(paid)) *counter += count;
            PlayerMananger::Instance().Save();
            refresh();
        };
    };
    if (!kind || !prize) {
        // Logged only when a real prize is lost for want of a window; a "no prize" cell needs
        // none.
        if (!prize && kind && *kind != PrizeType::GoldMoney) engine::Log::Error("LuckDarwWindow: no prize window");
    } else if (*kind == PrizeType::Money) {
        prize->Show(PrizeType::Money, moneyCount, [refresh](int count) {
            if (GameManager::Instance) GameManager::Instance->AddMoney(count);
            refresh();
        });
    } else if (*kind == PrizeType::IPhoneFrag || *kind == PrizeType::PSFrag || *kind == PrizeType::SwtichFrag) {
        prize->Show(*kind, fragmentCount, payFragments(*kind));
    } else if (*kind == PrizeType::GoldFrag) {
        // The number is cast straight to a kind, which relies on the three piece kinds holding the
        // values 1 to 3 in PrizeType. The window shows the kind drawn, not GoldFrag.
        const auto drawn = static_cast<PrizeType>(engine::Random::Range(1, 4));
        prize->Show(drawn, goldFragmentCount, payFragments(drawn));
    }
    // Needed even when nothing is paid: the light has moved, and the next odds start from the cell
    // it now stands on.
    UpdateUI();
}

void LuckDarwWindow::ShowOdds(bool show) {
    UpdateUI();
    UINodes::SetActive(oddsPanel, show);
}

std::vector<std::pair<PrizeType, double>> LuckDarwWindow::NextDrawOdds(const RoundLight& light) {
    std::map<PrizeType, double> chance;
    // Starting each kind at 0 keeps those that cannot come up next in the list.
    for (const auto& entry : engine::EnumNames<PrizeType>::entries) chance[entry.second] = 0;
    const std::vector<int> stops = light.NextStops(light.currIndex);
    for (int stop : stops) {
        if (stop < 0 || static_cast<std::size_t>(stop) >= light.itemList.size()) continue;
        engine::SceneObject* cell = light.itemList[static_cast<std::size_t>(stop)].Get();
        std::optional<PrizeType> kind = cell ? engine::EnumFromName<PrizeType>(cell->Name()) : std::nullopt;
        // A cell named like no prize pays nothing, as a "no prize" cell does.
        chance[kind.value_or(PrizeType::GoldMoney)] += 1.0 / static_cast<double>(stops.size());
    }
    std::vector<std::pair<PrizeType, double>> out;
    for (const auto& entry : engine::EnumNames<PrizeType>::entries)
        out.emplace_back(entry.second, chance[entry.second]);
    return out;
}

std::string LuckDarwWindow::OddsText(const std::vector<std::pair<PrizeType, double>>& odds) {
    std::vector<PrizeChance> lines;
    for (const auto& [kind, chance] : odds) lines.push_back({PrizeLabel(kind), chance});
    return PrizeOdds::Text("Chances of the next draw", lines);
}
