/*
 * Checks the money display against the open switch: hidden while it is off, following the balance
 * while it is on, and gone once cash-out is pressed. The panel and the cash-out button are
 * separate objects, so each is checked by its own path.
 */
#include <gtest/gtest.h>

#include "MainScreenWorld.h"
#include "game/common/utils/NumberUtils.h"
#include "game/tree/screen/MoneyWindow.h"
#include "game/ui/GuideManager.h"

namespace maintest {
namespace {

constexpr const char* panelPath = "UIRoot/StaticUI/MoneyWindow/moneyPanel";
constexpr const char* cashOutPath = "UIRoot/StaticUI/MoneyWindow/cashOut";
constexpr const char* moneyPath = "UIRoot/StaticUI/MoneyWindow/moneyPanel/txt_currMoney";

using MoneyWindowTest = MainScreenWorld;

TEST_F(MoneyWindowTest, HiddenWhileTheSwitchIsOffWhateverShowAsks) {
    ASSERT_TRUE(MoneyWindow::Ins);
    MoneyWindow::Ins->Show(true);
    EXPECT_FALSE(game.Active(panelPath));
    EXPECT_FALSE(game.Active(cashOutPath));
}

TEST_F(MoneyWindowTest, FollowsTheSwitchAndEveryMoneyChange) {
    OpenSwitchOnQuietly();
    EXPECT_TRUE(game.Active(panelPath));
    EXPECT_TRUE(game.Active(cashOutPath));

    game.Root().AddMoney(12.5);
    EXPECT_EQ(game.TextOf(moneyPath), "$12.50");
    // 12.5 - 20 = -7.5: the balance may fall below zero and is still shown.
    game.Root().AddMoney(-20);
    EXPECT_EQ(game.TextOf(moneyPath), KestinCommon::NumberUtils::ToDollar(-7.5));

    MoneyWindow::Ins->Show(false);
    EXPECT_FALSE(game.Active(panelPath));
    MoneyWindow::Ins->Show(true);
    EXPECT_TRUE(game.Active(cashOutPath));
    // Hides the button alone, whereas Show acts on the whole display.
    MoneyWindow::Ins->ShowCanshOut(false);
    EXPECT_FALSE(game.Active(cashOutPath));
    EXPECT_TRUE(game.Active(panelPath));
}

TEST_F(MoneyWindowTest, CashOutHidesTheDisplayAndMovesTheGuideOn) {
    OpenSwitchOnQuietly();
    // The guide moves on only from its own step, so the player is put on clickCashOut first.
    GuideManager::Instance().Save(GuideState::clickCashOut);
    game.Click(cashOutPath);
    game.Frames(2);
    EXPECT_FALSE(game.Active(panelPath));
    EXPECT_FALSE(game.Active(cashOutPath));
    EXPECT_EQ(game.Player().guideState, GuideState::clickPCard);
    EXPECT_TRUE(OpenAttempted("CashOutWindow"));
}

} // namespace
} // namespace maintest
