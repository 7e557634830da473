#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/Clock.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/cashout/CashOutWindow.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/record/CardsType.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace cashouttest {

inline constexpr std::int64_t hourTicks = 3600 * engine::Clock::TicksPerSecond;
inline constexpr const char* cashOutButton = "UIRoot/StaticUI/MoneyWindow/cashOut";

// The booted game of a returning player with $1200, the open switch on and
// today's check-in done, so nothing but the cash-out window is in the way.
class CashOutWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        PlayerMananger::Instance().dailyCheckModule.CheckToday();
        game.Player().guideState = GuideState::complete;
        game.Player().money = 1200;
        game.Root().NoticeChangeOpen(true);
        game.Frames(1);
    }

    // Opens the window with the money bar's button, as a player does, and
    // lets its open animation finish.
    CashOutWindow* Open() {
        game.Click(cashOutButton);
        for (int i = 0; i < 10 && !Window(); ++i) game.Frames(1);
        game.Seconds(0.5);
        EXPECT_TRUE(Window()) << "the cash-out window did not open";
        return Window();
    }
    static CashOutWindow* Window() { return UIManager::Instance().FindWindow<CashOutWindow>(); }

    void Choose(const std::string& kind) { game.Click("CashOutWindow//chooseCardsParent/" + kind); }
    static std::string Item(int i) { return "CashOutWindow//redeemUI/list/content/item" + std::to_string(i); }
    void Redeem(int i) { game.Click(Item(i) + "/stateNone/RedeemBtn"); }

    // The stored record of that kind and amount.
    ExchangeCardData& Card(CardsType type, double amount) {
        for (auto& card : game.Player().exchangeCardData)
            if (card.type == type && card.AwardsNum == amount) return card;
        ADD_FAILURE() << "no card of " << amount;
        return game.Player().exchangeCardData.front();
    }
    // A record put into `state` as if its stage had started `hoursAgo` ago.
    static void Put(ExchangeCardData& card, CardsExchangeState state, double hoursAgo) {
        card.state = state;
        card.tick = engine::Clock::LocalTicks() - static_cast<std::int64_t>(hoursAgo * hourTicks);
    }

    bool Shows(const std::string& path) { return game.Active(path); }
    // The tip window is up with text `id` of the text table.
    static bool TipShows(int id) {
        TipWindow* tip = TipWindow::Instance;
        return tip && tip->GetGameObject()->ActiveSelf() && !tip->IsClosing() && tip->txt_msg &&
               tip->txt_msg->GetText() == ConfigExtension::ToMsg(id);
    }
    std::string PicturePath(const std::string& path) {
        auto* image = game.Get<engine::Image>(path);
        return image && image->GetPicture() ? image->GetPicture()->path : std::string();
    }
    // What a real click at the node's centre lands on.
    engine::SceneObject* HitAt(const std::string& path) {
        engine::SceneObject* node = game.Find(path);
        return node ? engine::UISystem::Of(*game.world.engine).Input().ClickCentre(node) : nullptr;
    }

    testsupport::GameWorld game;
};

} // namespace cashouttest
