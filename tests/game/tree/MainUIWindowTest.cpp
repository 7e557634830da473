/*
 * Drives the main screen of a booted game with clicks, frames and simulated seconds, and checks
 * its feed and rain boosts, the debug entry, the invite code and the windows its buttons open.
 * Tests on the shared fixture put their own feed and rain values in config before starting a
 * boost, because the tree manager reads that object through a pointer. With the open switch off, a
 * boost button starts the boost directly; with it on, the button shows an offer panel and the
 * boost waits for the video's reward. Tests that need a fresh or specially prepared game for a
 * case build their own GameWorld.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainScreenWorld.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/core/config/ConfigExtension.h"
#include "game/tree/screen/FeedTimerUI.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/ui/TipWindow.h"
#include "support/AssetsCopy.h"

namespace maintest {
namespace {

using MainUIWindowTest = MainScreenWorld;

// A second purchase sets the time left back to the full length, and the first feed's end must not
// stop the second. The second click comes at 30 s; 45 s later the clock stands at 75 s, past the
// first end at 60 s, and 60 - 45 = 15 s remain. Had the lengths been added, 45 s would be shown.
TEST_F(MainUIWindowTest, FeedBoughtDuringAFeedRestartsTheCountdown) {
    config.treeData.feedSec = 60;
    FeedTimerUI* timer = main->feedTimerUI.Get();
    ASSERT_TRUE(timer);

    game.Click("MainUIWindow//btn_feed"); // switch off: the feed starts at once
    EXPECT_TRUE(Feeding());
    EXPECT_TRUE(timer->IsCounting());
    game.Seconds(30);
    EXPECT_EQ(game.TextOf("MainUIWindow//feedTimerUI/txt_timeSec"), "30s");

    game.Click("MainUIWindow//btn_feed");
    game.Seconds(45); // past the first feed's end
    EXPECT_TRUE(Feeding());
    EXPECT_EQ(game.TextOf("MainUIWindow//feedTimerUI/txt_timeSec"), "15s");

    // One second more than the 15 left, so the check does not fall on the very moment the feed
    // ends.
    game.Seconds(16);
    EXPECT_FALSE(Feeding());
    EXPECT_FALSE(timer->IsCounting());
    EXPECT_EQ(game.TextOf("MainUIWindow//feedTimerUI/txt_timeSec"), "0s");
}

TEST_F(MainUIWindowTest, FeedingDoublesEveryTap) {
    config.treeData.feedSec = 60;
    config.treeData.feedMultiple = 2;
    game.Click("MainUIWindow//btn_feed");
    // Read after the feed has started, so the difference is the gain of one tap: 1 energy at level
    // 1, times the multiple of 2.
    double before = Exp();
    game.Click("MainUIWindow//Zavrel/btn_Click");
    EXPECT_DOUBLE_EQ(Exp() - before, 2.0);
}

// A length of zero means no end, not a feed that is over at once: the flag is set, but no
// countdown starts that could clear it.
TEST_F(MainUIWindowTest, FeedOfNoLengthFeedsForTheWholeRun) {
    config.treeData.feedSec = 0;
    game.Click("MainUIWindow//btn_feed");
    EXPECT_TRUE(Feeding());
    EXPECT_FALSE(main->feedTimerUI->IsCounting());
    game.Seconds(120);
    EXPECT_TRUE(Feeding());
}

// 20 taps over 10 s are 0.5 s apart, the first at 0 s and the last at 9.5 s. So there is 1 tap at
// 0.25 s, 2 at 0.75 s and 20 at 9.75 s, and the rain lasts until its full 10 s are up.
TEST_F(MainUIWindowTest, RainTapsTheTreeEvenlyOverItsLength) {
    config.treeData.rainClickCount = 20;
    config.treeData.rainSec = 10;
    double start = Exp();

    game.Click("MainUIWindow//btn_rain");
    // The times below count from the frame in which the rain is seen to begin, not from the click.
    UntilRaining();
    EXPECT_TRUE(game.Active("MainUIWindow//go_Rain"));
    EXPECT_DOUBLE_EQ(Exp() - start, 1) << "the first tap comes at once";
    game.Seconds(0.25);
    EXPECT_DOUBLE_EQ(Exp() - start, 1);
    game.Seconds(0.5);
    EXPECT_DOUBLE_EQ(Exp() - start, 2);

    game.Seconds(9.0); // 9.75 s in: all 20 taps made, the final wait still running
    EXPECT_DOUBLE_EQ(Exp() - start, 20);
    EXPECT_TRUE(Raining());
    // 9.75 + 0.3 = 10.05 s, just past the end; the tap count must not grow any more.
    game.Seconds(0.3);
    EXPECT_FALSE(Raining());
    EXPECT_FALSE(game.Active("MainUIWindow//go_Rain"));
    EXPECT_DOUBLE_EQ(Exp() - start, 20);
}

TEST_F(MainUIWindowTest, SecondRainRunsAlongsideAndTheFirstEndClearsTheFlag) {
    config.treeData.rainClickCount = 10;
    config.treeData.rainSec = 10;
    double start = Exp();
    game.Click("MainUIWindow//btn_rain");
    UntilRaining();
    game.Seconds(5.2);
    main->Rain();
    game.Seconds(5.0); // the first rain is over
    EXPECT_FALSE(Raining());
    EXPECT_FALSE(game.Active("MainUIWindow//go_Rain"));
    double afterFirst = Exp();
    game.Seconds(5.5);
    EXPECT_GT(Exp(), afterFirst) << "the second rain still taps";
    // 15.7 s in, both rains are over and neither has lost a tap to the other: 10 + 10 = 20.
    EXPECT_DOUBLE_EQ(Exp() - start, 20);
}

// The panel can be declined and offered again. Confirming it only asks for the video; the reward
// is what starts the feed and closes the panel, so until then the panel stays up.
TEST_F(MainUIWindowTest, OfferPanelsWhileTheSwitchIsOn) {
    OpenSwitchOnQuietly();
    config.treeData.feedSec = 60;
    game.Click("MainUIWindow//btn_feed");
    EXPECT_TRUE(game.Active("MainUIWindow//feedPanel"));
    EXPECT_FALSE(Feeding()) << "the panel asks first";

    game.Click("MainUIWindow//feedPanel/panel/btn_close");
    EXPECT_FALSE(game.Active("MainUIWindow//feedPanel"));

    game.Click("MainUIWindow//btn_feed");
    game.Click("MainUIWindow//feedPanel/panel/btn_confirm");
    EXPECT_FALSE(Feeding()) << "nothing before the video is watched";
    EXPECT_TRUE(game.Active("MainUIWindow//feedPanel"));
    game.Reward();
    EXPECT_TRUE(Feeding());
    EXPECT_FALSE(game.Active("MainUIWindow//feedPanel"));
}

// When the plugin reports no video, confirming leads to a tip instead of a boost, and the panel
// stays open.
TEST_F(MainUIWindowTest, BoostWithoutAVideoShowsTheRefusal) {
    OpenSwitchOnQuietly();
    game.plugin->SetResult("hasRewardedVideoAd", false);
    game.Click("MainUIWindow//btn_rain");
    game.Click("MainUIWindow//rainPanel/panel/btn_confirm");
    ASSERT_TRUE(TipWindow::Instance);
    EXPECT_TRUE(TipWindow::Instance->GetGameObject()->ActiveSelf());
    EXPECT_EQ(TipWindow::Instance->txt_msg->GetText(), ConfigExtension::ToMsg(2));
    // Rain begins some frames after it is granted, so a check made at once would pass even with a
    // rain on its way.
    game.Seconds(1);
    EXPECT_FALSE(Raining());
    EXPECT_TRUE(game.Active("MainUIWindow//rainPanel"));
}

// The same click is made twice, during the rain and after it. The second one works, which shows
// that the rain was what held back the first. The rain lasts 2 s, so waiting 2.5 s passes its end.
TEST_F(MainUIWindowTest, CashOutDuringRainDoesNothing) {
    OpenSwitchOnQuietly();
    config.treeData.rainClickCount = 4;
    config.treeData.rainSec = 2;
    game.Click("MainUIWindow//btn_rain");
    game.Click("MainUIWindow//rainPanel/panel/btn_confirm");
    game.Reward();
    UntilRaining();

    game.Click("UIRoot/StaticUI/MoneyWindow/cashOut");
    game.Frames(3);
    EXPECT_TRUE(game.Active("UIRoot/StaticUI/MoneyWindow/cashOut"));
    EXPECT_TRUE(game.Active("UIRoot/StaticUI/MoneyWindow/moneyPanel"));
    // A logged load failure counts as an attempt too, so this also rules out a try that ended
    // without a window.
    EXPECT_FALSE(OpenAttempted("CashOutWindow"));

    game.Seconds(2.5);
    ASSERT_FALSE(Raining());
    game.Click("UIRoot/StaticUI/MoneyWindow/cashOut");
    game.Frames(3);
    EXPECT_FALSE(game.Active("UIRoot/StaticUI/MoneyWindow/cashOut"));
    EXPECT_TRUE(OpenAttempted("CashOutWindow"));
}

// Five debug taps, another handler, five more: only some handlers break the run.
TEST(MainUIWindowDebugEntryTest, TenConsecutiveTapsOpenTheDebugWindow) {
    // The flag opens tells whether the taps counted so far survive the handler called in between.
    struct Case {
        const char* between;
        void (MainUIWindow::*handler)();
        bool opens;
    };
    const std::vector<Case> cases = {
        {"task", &MainUIWindow::OpenTask, false},          {"rank", &MainUIWindow::OpenRank, false},
        {"daily", &MainUIWindow::OpenCheckDaliy, false},   {"feed", &MainUIWindow::OnClickFeed, false},
        {"lucky draw", &MainUIWindow::OpenLuckDarw, true}, {"lucky wheel", &MainUIWindow::OpenLuckSpin, true},
        {"rain", &MainUIWindow::OnRainClick, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        // A new game for each case, so that neither the tap count nor an open window carries over
        // from the one before.
        testsupport::GameWorld game;
        ASSERT_TRUE(game.Boot());
        auto* main = dynamic_cast<MainUIWindow*>(UIManager::Instance().FindWindow("MainUIWindow"));
        ASSERT_TRUE(main);
        // The handlers are called directly, which works although the task, rank and other reward
        // buttons are hidden while the switch is off.
        for (int i = 0; i < 5; ++i) main->GMClick();
        (main->*c.handler)();
        for (int i = 0; i < 5; ++i) main->GMClick();
        game.Frames(3);
        EXPECT_EQ(UIManager::Instance().FindWindow("GMWindow") != nullptr, c.opens);
        // If the handler breaks the run, the count goes 5, 0, 5 and no window opens. Otherwise 5 +
        // 5 = 10 opens the window and sets the count back to 0.
        EXPECT_EQ(main->GmCount(), c.opens ? 0 : 5);
    }
}

TEST_F(MainUIWindowTest, HiddenCornerTappedTenTimesOpensTheDebugWindowOverTheMainScreen) {
    OpenSwitchOnQuietly();
    game.Click("MainUIWindow//btn_feed");
    ASSERT_TRUE(game.Active("MainUIWindow//feedPanel")) << "the corner stays reachable over the offer";
    // The feed click above breaks a run of taps, so these nine count from zero and the next one is
    // the tenth.
    for (int i = 0; i < 9; ++i) game.Click("MainUIWindow//gmClickTarget");
    EXPECT_FALSE(WindowOpen("GMWindow"));
    game.Click("MainUIWindow//gmClickTarget");
    game.Frames(2);
    EXPECT_TRUE(WindowOpen("GMWindow"));
    EXPECT_FALSE(game.Active("MainUIWindow//feedPanel"));
    EXPECT_TRUE(main->GetGameObject()->ActiveSelf()) << "the main screen stays beneath";
    EXPECT_EQ(main->GmCount(), 0);
}

TEST_F(MainUIWindowTest, OpenSwitchShowsTheCashButtonsAndAsksForThePendingCheckIn) {
    // Buttons shown only while the switch is on. Feed and rain are not among them, as they can be
    // clicked in both states.
    const std::vector<std::string> openOnly = {"btn_bonus", "btn_luckdraw", "btn_luckspin",
                                               "btn_daily", "btn_task",     "btn_rank"};
    for (const auto& name : openOnly) EXPECT_FALSE(game.Active("MainUIWindow//" + name)) << name;
    // The check-in window opens by itself only when today's check-in is still to be done, so this
    // has to hold first.
    ASSERT_FALSE(PlayerMananger::Instance().dailyCheckModule.IsCheckedToday());

    game.Root().NoticeChangeOpen(true);
    game.Frames(3);
    for (const auto& name : openOnly) EXPECT_TRUE(game.Active("MainUIWindow//" + name)) << name;
    EXPECT_TRUE(game.Active("MainUIWindow//Zavrel/clickProcessUI"));
    EXPECT_TRUE(game.Active("UIRoot/StaticUI/MoneyWindow/moneyPanel"));
    EXPECT_TRUE(WindowOpen("DailyCheckWindow"));

    game.Root().NoticeChangeOpen(false);
    game.Frames(1);
    for (const auto& name : openOnly) EXPECT_FALSE(game.Active("MainUIWindow//" + name)) << name;
    EXPECT_FALSE(game.Active("UIRoot/StaticUI/MoneyWindow/moneyPanel"));
    EXPECT_FALSE(game.Active("UIRoot/StaticUI/MoneyWindow/cashOut"));
}

// The check-in is made before the switch turns on, because turning it on is what triggers the
// question.
TEST_F(MainUIWindowTest, CheckInDoneTodayOpensNothing) {
    PlayerMananger::Instance().dailyCheckModule.CheckToday();
    game.Root().NoticeChangeOpen(true);
    game.Frames(3);
    EXPECT_FALSE(OpenAttempted("DailyCheckWindow"));
}

TEST_F(MainUIWindowTest, RewardButtonsOpenTheirWindows) {
    OpenSwitchOnQuietly();
    // The flag built sets how strict the check is: true demands the window itself, false also
    // accepts a logged load failure.
    struct Case {
        const char* button;
        const char* window;
        bool built;
    };
    for (Case c :
         {Case{"btn_daily", "DailyCheckWindow", true}, Case{"btn_task", "TaskWindow", true},
          Case{"btn_rank", "RankWindow", true}, Case{"btn_luckdraw", "LuckDarwWindow", true},
          Case{"btn_luckspin", "LuckyRotaryTableWindow", true}, Case{"btn_bonus", "ProcessAdNoticeWindow", true}}) {
        SCOPED_TRACE(c.button);
        // Each opened window is closed again so the next button is reachable.
        game.Click(std::string("MainUIWindow//") + c.button);
        game.Frames(3);
        if (c.built) EXPECT_TRUE(WindowOpen(c.window));
        else EXPECT_TRUE(OpenAttempted(c.window));
        // An attempt that failed leaves no window to close, hence the test for null.
        if (WindowBase* win = UIManager::Instance().FindWindow(c.window)) {
            win->FinishWindow();
            game.Frames(2);
        }
    }
}

// Every button opens through one call that carries the hide flag: only the
// draw and the wheel take the main screen's place.
TEST_F(MainUIWindowTest, OnlyTheDrawAndTheWheelHideTheMainScreen) {
    OpenSwitchOnQuietly();
    struct Case {
        const char* button;
        const char* window;
        bool hides;
    };
    for (Case c : {Case{"btn_daily", "DailyCheckWindow", false}, Case{"btn_task", "TaskWindow", false},
                   Case{"btn_rank", "RankWindow", false}, Case{"btn_luckdraw", "LuckDarwWindow", true},
                   Case{"btn_luckspin", "LuckyRotaryTableWindow", true},
                   Case{"btn_bonus", "ProcessAdNoticeWindow", false}, Case{"btn_menu", "MenuWindow", false}}) {
        SCOPED_TRACE(c.button);
        game.Click(std::string("MainUIWindow//") + c.button);
        game.Frames(3);
        WindowBase* win = UIManager::Instance().FindWindow(c.window);
        ASSERT_TRUE(win);
        // The object's active state and the stored status must agree: btn_luckdraw gives inactive
        // and Hide, btn_task gives active and Active.
        EXPECT_EQ(main->GetGameObject()->ActiveSelf(), !c.hides);
        EXPECT_EQ(main->winStatus, c.hides ? WindowStatus::Hide : WindowStatus::Active);
        win->FinishWindow();
        // Closing needs these frames to bring a hidden main screen back, and the next button can
        // be clicked only then.
        game.Frames(2);
        EXPECT_TRUE(main->GetGameObject()->ActiveSelf()) << "back when the window closes";
    }
}

TEST(MainUIWindowInviteCodeTest, ShowsTheCodeKnownWhenTheScreenStarts) {
    for (std::string code : {"", "K7Q2"}) {
        SCOPED_TRACE(code);
        testsupport::GameWorld game([&](testsupport::GameWorld& g) {
            // Sent from the world's hook, so the code is there before the screen starts. The case
            // without a code sends no message at all.
            if (!code.empty()) g.plugin->Send("onInviteCode", code);
        });
        ASSERT_TRUE(game.Boot());
        EXPECT_EQ(game.TextOf("MainUIWindow//txt_code"), code);
    }
}

} // namespace
} // namespace maintest

namespace maintest {
namespace {

// With the debug window switched off (as installed), no number of taps on
// its hidden target opens it.
TEST(MainUIWindowDebugSwitch, OffOpensNothing) {
    // Declared before the game so that it is destroyed after it: the game's assets and data live
    // in this folder.
    testsupport::TempDir dir;
    const std::string assets = testsupport::AssetsWithSettings(dir.path / "assets", {{"debugWindow", false}});
    testsupport::GameWorld game(assets, (dir.path / "data").string(), [](testsupport::GameWorld&) {});
    ASSERT_TRUE(game.Boot());
    game.Player().guideState = GuideState::complete;
    // Three times the ten taps that open the window when the setting is on.
    for (int i = 0; i < 30; ++i) game.Click("MainUIWindow//gmClickTarget");
    game.Frames(2);
    EXPECT_EQ(UIManager::Instance().FindWindow("GMWindow"), nullptr);
}

} // namespace
} // namespace maintest
