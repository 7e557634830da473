/*
 * Clicks through the debug window's buttons and checks both the window's own marks and the state
 * they change: the root's switches, the player's record and the statistics overlay. SetUp opens
 * the window with repeated clicks on the main screen, as a player would. The overlay's texts are
 * not read by scene path but from the list of items it drew, so a frame has to run before a change
 * shows there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MainScreenWorld.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/DebugOverlay.h"
#include "game/core/config/ConfigExtension.h"
#include "game/tree/DebugStatsOverlay.h"
#include "game/tree/GMWindow.h"
#include "game/tree/screen/Zavrel.h"

namespace maintest {
namespace {

// The debug window opened the player's way, its open animation played out.
class GMWindowTest : public MainScreenWorld {
protected:
    void SetUp() override {
        MainScreenWorld::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it is checked here
        // before anything is clicked.
        if (HasFatalFailure()) return;
        for (int i = 0; i < 10; ++i) game.Click("MainUIWindow//gmClickTarget");
        game.Seconds(0.5);
        // The lookup by name does not give the window's own type. The cast yields null for a
        // missing or different window, which the ASSERT then catches.
        gm = dynamic_cast<GMWindow*>(UIManager::Instance().FindWindow("GMWindow"));
        ASSERT_TRUE(gm);
    }

    GMWindow* gm = nullptr;
};

TEST_F(GMWindowTest, ShowsTheSwitchesAndAnEmptyCodeBeforeTheReport) {
    EXPECT_EQ(game.TextOf("GMWindow//code"), "");
    EXPECT_FALSE(game.Active("GMWindow//isOpenGou"));
    EXPECT_FALSE(game.Active("GMWindow//isSkipADGou"));
}

// The texts the debug overlay drew in its last pass, joined by line feeds.
std::string OverlayText() {
    // Gives an empty string both when no overlay is alive and when it drew no text, so the hidden
    // state needs no case of its own.
    std::string out;
    if (auto* overlay = KestinCommon::DebugOverlay::Live())
        for (const auto& item : overlay->Items())
            if (item.kind == KestinCommon::DebugOverlay::Item::Kind::Text) out += item.text + "\n";
    return out;
}

TEST_F(GMWindowTest, TheOverlaySwitchShowsTheFrameTimeAndThePoolReport) {
    EXPECT_FALSE(game.Active("GMWindow//isOverlayGou"));
    EXPECT_EQ(OverlayText(), "");
    // One floating text shown and parked, so the pool has something to say.
    game.Get<Zavrel>("MainUIWindow//Zavrel")->ClickTree();
    // Long enough for the text to play out and go back to the pool, where the report can list it.
    game.Seconds(1.2);

    game.Click("GMWindow//btn_overlay");
    EXPECT_TRUE(game.Active("GMWindow//isOverlayGou"));
    EXPECT_TRUE(DebugStatsOverlay::IsShown());
    // The overlay draws during a frame, so its new texts can be read only after one has run.
    game.Frames(1);
    std::string shown = OverlayText();
    // The default step is 1/60 of a second, which is 16.7 ms.
    EXPECT_NE(shown.find("frame 16.7 ms (60 fps)"), std::string::npos) << shown;
    // The report is word-wrapped in its box.
    for (const char* part : {"instance:GetMoneyEffect", "template:GetMoneyEffect", "canDestroy:True"})
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    EXPECT_NE(shown.find("1 / 1 / 1"), std::string::npos) << shown;
    // The routines running, by name (a component's routines bear its class).
    EXPECT_NE(shown.find("routines: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("routines: 1\n  Hudie"), std::string::npos) << "the butterfly's flight: " << shown;

    // The overlay's own button hides it, through a real click on what it drew.
    KestinCommon::DebugOverlay* overlay = KestinCommon::DebugOverlay::Live();
    ASSERT_TRUE(overlay);
    ASSERT_FALSE(overlay->Interactive().empty());
    // The hide button is taken to be the last clickable area drawn. The click goes to its middle:
    // x 10 and width 40 give 30.
    const KestinCommon::OverlayRect hide = overlay->Interactive().back();
    overlay->QueueClick({hide.x + hide.width / 2, hide.y + hide.height / 2});
    game.Frames(2);
    EXPECT_FALSE(DebugStatsOverlay::IsShown());
    EXPECT_EQ(OverlayText(), "");

    // The overlay was just hidden by its own button. One click has to show it again, so the switch
    // must go by the overlay's real state and not by a flag of its own.
    game.Click("GMWindow//btn_overlay");
    EXPECT_TRUE(DebugStatsOverlay::IsShown());
    game.Click("GMWindow//btn_overlay");
    EXPECT_FALSE(DebugStatsOverlay::IsShown());
    EXPECT_FALSE(game.Active("GMWindow//isOverlayGou"));
}

TEST_F(GMWindowTest, OpenSwitchTwiceNotifiesTwiceAndEndsWhereItStarted) {
    // Takes today's check-in first, so that turning the switch on does not bring up the check-in
    // window over this one.
    PlayerMananger::Instance().dailyCheckModule.CheckToday();
    int told = 0;
    // Counts the notifications and ignores the value passed; the state itself is read from the
    // root after each click.
    game.Root().isOpenAction.Connect([&](bool) { ++told; }).Detach();

    game.Click("GMWindow//btn_isOpen");
    EXPECT_TRUE(game.Root().isOpen);
    EXPECT_TRUE(game.Active("GMWindow//isOpenGou"));
    EXPECT_TRUE(game.Active("MainUIWindow//btn_luckdraw")) << "the main screen heard it";

    game.Click("GMWindow//btn_isOpen");
    EXPECT_FALSE(game.Root().isOpen);
    EXPECT_FALSE(game.Active("GMWindow//isOpenGou"));
    EXPECT_EQ(told, 2);
}

TEST_F(GMWindowTest, SkipAdsSwitch) {
    game.Click("GMWindow//btn_skipAD");
    EXPECT_TRUE(game.Root().skipADs);
    EXPECT_TRUE(game.Active("GMWindow//isSkipADGou"));
    game.Click("GMWindow//btn_skipAD");
    EXPECT_FALSE(game.Root().skipADs);
    EXPECT_FALSE(game.Active("GMWindow//isSkipADGou"));
}

TEST_F(GMWindowTest, AddersPassTheirAmounts) {
    PlayerData& data = game.Player();
    // A whole number of days, so that going one day back gives exactly 9 days in ticks.
    data.dailyCheck_LastTimeTick = 10 * engine::Clock::TicksPerDay;
    const TaskConfig::Task* task = ConfigExtension::ToTask(data.taskIdList.at(0));
    ASSERT_TRUE(task);

    game.Click("GMWindow//btn_addMoney100");
    EXPECT_DOUBLE_EQ(data.money, 100);
    game.Click("GMWindow//btn_addMoney1000");
    EXPECT_DOUBLE_EQ(data.money, 1100);

    game.Click("GMWindow//btn_addDay");
    EXPECT_EQ(data.dailyCheck_LastTimeTick, 9 * engine::Clock::TicksPerDay) << "one day back";

    int before = data.taskProcess.at(0);
    game.Click("GMWindow//btn_addAd1");
    // Progress stops at the task's target. Starting from 0, the two buttons add 1 and then 10, so
    // a target of 5 would end at 5 and not 11.
    EXPECT_EQ(data.taskProcess.at(0), std::min(before + 1, task->target));
    game.Click("GMWindow//btn_addAd10");
    EXPECT_EQ(data.taskProcess.at(0), std::min(before + 11, task->target));
}

TEST_F(GMWindowTest, BadAmountInABindingIsReportedAndIgnored) {
    // Sends text that is no number, as a wrongly filled button binding would. The error must be
    // logged and the money left as it was.
    gm->GetGameObject()->SendMessage("AddMoney", "lots");
    EXPECT_DOUBLE_EQ(game.Player().money, 0);
    EXPECT_TRUE(game.world.Logged("AddMoney", engine::LogKind::Error));
}

TEST_F(GMWindowTest, CloseButtonFinishesIt) {
    game.Click("GMWindow//btn_close");
    game.Frames(2);
    EXPECT_FALSE(WindowOpen("GMWindow"));
    EXPECT_TRUE(WindowOpen("MainUIWindow"));
}

} // namespace
} // namespace maintest
