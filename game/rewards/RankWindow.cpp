#include "game/rewards/RankWindow.h"

#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "game/ads/BannerADPosition.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/DateTime.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/GameSettings.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/UINodes.h"

namespace {

std::string Today() { return KestinCommon::DateTime::Now().ToString("MM/dd/yyyy"); }

} // namespace

RankWindow::RankWindow() {
    RegisterMessage("CloseWindow", [this](const std::string&) { FinishWindow(); });
}

void RankWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("txt_money", txt_money);
    b("listParent", listParent);
}

void RankWindow::OnAwake() {
    WindowBase::OnAwake();
    playername = "****@" + GameSettings::Current().rankMailDomain;
    SDKManager::Instance().ShowBannerAD(QuillonNS::BannerADPosition::bottomCenter);
    itemList.clear();
    if (engine::SceneObject* parent = listParent.Get()) {
        for (const auto& child : parent->Children()) itemList.emplace_back(child.get());
    }
    CheckData();
}

void RankWindow::OnStart() {
    WindowBase::OnStart();
    UpdateUI();
}

void RankWindow::FinishWindow() {
    SDKManager::Instance().CloseBannerAD();
    WindowBase::FinishWindow();
}

void RankWindow::CheckData() {
    PlayerData& data = PlayerMananger::Instance().playerData();
    const std::int64_t sinceLogin = engine::Clock::LocalTicks() - data.LoginLastTimeTick;
    // The age is counted from the stored login tick, not from when the list was made. A clock set
    // back gives a negative age, which also keeps the list.
    if (!data.ranklist.empty() && sinceLogin < engine::Clock::TicksPerDay) return;
    data.ranklist = GenData();
    PlayerMananger::Instance().Save();
}

std::vector<RankData> RankWindow::GenData() {
    std::vector<RankData> list;
    int a = engine::Random::Range(850, 950);
    const std::string date = Today();
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        // 35 excluded: the last character of the set is never drawn.
        const int first = engine::Random::Range(0, 35);
        const int second = engine::Random::Range(0, 35);
        RankData entry;
        // Drawing 'q' and '7' gives "q7****@" followed by the configured domain.
        entry.mail =
            std::string(1, str[static_cast<std::size_t>(first)]) + str[static_cast<std::size_t>(second)] + playername;
        entry.date = date;
        entry.num = a;
        // One dollar less per row keeps the list in rank order without sorting: a start of 900
        // gives 900, 899, 898.
        a -= 1;
        list.push_back(std::move(entry));
    }
    return list;
}

void RankWindow::UpdateUI() {
    const PlayerData& data = PlayerMananger::Instance().playerData();
    if (engine::Text* money = txt_money.Get()) money->SetText(KestinCommon::NumberUtils::ToDollar(data.money));
    const std::string today = Today();
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        engine::SceneObject* item = itemList[i].Get();
        if (!item) continue;
        // A stored list may be shorter than the rows now present; the surplus rows are hidden.
        if (i >= data.ranklist.size()) {
            item->SetActive(false);
            continue;
        }
        const RankData& entry = data.ranklist[i];
        item->SetActive(true);
        UINodes::SetTextAt(item, "mail", entry.mail);
        // The row shows the current date, not entry.date, so a list kept overnight still reads as
        // today's.
        UINodes::SetTextAt(item, "date", today);
        UINodes::SetTextAt(item, "num", KestinCommon::NumberUtils::ToDollar(entry.num));
    }
}
