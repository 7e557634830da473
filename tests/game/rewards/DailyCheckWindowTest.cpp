#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/tween/TweenAnimation.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/rewards/DailyCheckWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

using engine::Clock;

constexpr const char* button = "DailyCheckWindow//checkDayBtn";

// The booted game with a returning player's check-in state set by each test;
// the window is opened as the main screen's button opens it.
class DailyCheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Player().guideState = GuideState::complete;
        // With the switch off videos are skipped and paid at once.
        game.Root().isOpen = true;
    }
    // A record that has checked in `days` days, the last `hoursAgo` hours ago.
    void CheckedIn(int days, double hoursAgo) {
        game.Player().dailyCheck_NewUserFirstNotAD = 1;
        game.Player().dailyCheck_checkDays = days;
        game.Player().dailyCheck_LastTimeTick =
            Clock::LocalTicks() - static_cast<std::int64_t>(hoursAgo * 3600) * Clock::TicksPerSecond;
    }
    DailyCheckWindow* Open() {
        UIManager::Instance().OpenWindow<DailyCheckWindow>();
        game.Frames(3);
        auto* window = UIManager::Instance().FindWindow<DailyCheckWindow>();
        EXPECT_TRUE(window);
        return window;
    }
    double Reward(int day) { return ConfigManager::gameConfig().dailyCheckConfigs.at(day).money; }
    bool Grey(int cell) { return game.Active("DailyCheckWindow//day" + std::to_string(cell + 1) + "/gray"); }
    std::size_t Videos() { return game.plugin->CountOf("showRewardedVideoAd"); }
    engine::TweenAnimation* Attention() { return game.Get<engine::TweenAnimation>(button); }

    testsupport::GameWorld game;
};

TEST_F(DailyCheckWindowTest, FirstCheckInIsFreeAndPaysWhenTheCoinsArrive) {
    Open();
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(Grey(i)) << i;
    EXPECT_TRUE(game.Active(std::string(button) + "/noAD"));
    EXPECT_FALSE(game.Active(std::string(button) + "/gray"));
    EXPECT_TRUE(Attention()->IsPlaying());
    EXPECT_EQ(game.TextOf("DailyCheckWindow//day1/money"), "$" + std::to_string(static_cast<int>(Reward(0))));

    game.Click(button);
    EXPECT_EQ(Videos(), 0u);
    EXPECT_TRUE(Grey(0));
    EXPECT_DOUBLE_EQ(game.Player().money, 0) << "paid when the coins arrive";
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(0));
    EXPECT_NE(game.world.data.Read("PlayerData.json").find("\"dailyCheck_checkDays\": 1"), std::string::npos)
        << "the check-in is saved with its cash";

    EXPECT_TRUE(game.Active(std::string(button) + "/gray"));
    EXPECT_FALSE(game.Active(std::string(button) + "/noAD"));
    EXPECT_FALSE(Attention()->IsPlaying());
    EXPECT_FLOAT_EQ(game.Find(button)->GetTransform().LocalScale().x, 1) << "the pulse stops at rest";
    game.Click(button);
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(0)) << "once a day";
}

TEST_F(DailyCheckWindowTest, LaterCheckInsCostAVideo) {
    CheckedIn(1, 25);
    Open();
    EXPECT_TRUE(Grey(0));
    EXPECT_FALSE(Grey(1));
    EXPECT_FALSE(game.Active(std::string(button) + "/noAD"));

    game.Click(button);
    EXPECT_EQ(Videos(), 1u);
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, 0) << "nothing before the reward";
    game.Reward();
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(1));
    EXPECT_TRUE(Grey(1));
}

// The facade pays every waiting callback on one reward, possibly after the
// window has gone: the day is paid once, and nothing touches the old window.
TEST_F(DailyCheckWindowTest, ALateRewardPaysTheDayOnceEvenWithTheWindowGone) {
    CheckedIn(1, 25);
    DailyCheckWindow* window = Open();
    game.Click(button);
    game.Click(button);
    ASSERT_EQ(Videos(), 2u);
    window->FinishWindow();
    game.Frames(2);
    ASSERT_FALSE(UIManager::Instance().FindWindow<DailyCheckWindow>());

    game.Reward();
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(1));
    EXPECT_EQ(game.Player().dailyCheck_checkDays, 2);
}

TEST_F(DailyCheckWindowTest, MovingTheClockBackGrantsNothing) {
    CheckedIn(2, 0);
    Clock::Advance(-48 * 3600.0);
    Open();
    EXPECT_TRUE(game.Active(std::string(button) + "/gray"));
    game.Click(button);
    game.Seconds(1);
    EXPECT_EQ(Videos(), 0u);
    EXPECT_EQ(game.Player().dailyCheck_checkDays, 2);
    EXPECT_DOUBLE_EQ(game.Player().money, 0);
}

// Left running past the seventh day, the window starts the next cycle.
TEST_F(DailyCheckWindowTest, AFinishedCycleStartsOverWhileTheGameRuns) {
    CheckedIn(7, 25);
    Open();
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(Grey(i)) << i;
    game.Click(button);
    game.Reward();
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(0));
    EXPECT_EQ(game.Player().dailyCheck_checkDays, 1);
}

// During the tutorial a record that already had its free check-in still
// pays with a video, and that check-in moves the tutorial on too.
TEST_F(DailyCheckWindowTest, AVideoCheckInDuringTheTutorialMovesItOn) {
    CheckedIn(1, 25);
    game.Player().guideState = GuideState::checkday;
    Open();
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().CurrentTarget(), game.Find(button));

    game.Click(button);
    EXPECT_EQ(Videos(), 1u);
    game.Reward();
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::clickTree);
    EXPECT_FALSE(UIManager::Instance().FindWindow<DailyCheckWindow>());
    EXPECT_EQ(GuideManager::Instance().CurrentTarget(), game.Find("MainUIWindow//btn_Click"));
    EXPECT_DOUBLE_EQ(game.Player().money, Reward(1));
}

// With nothing to check in, the tutorial's first step is skipped rather than
// pointing at a dead button under the dimming.
TEST_F(DailyCheckWindowTest, TheTutorialSkipsACheckInAlreadyDone) {
    CheckedIn(1, 1);
    game.Player().guideState = GuideState::checkday;
    UIManager::Instance().OpenWindow<DailyCheckWindow>();
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::clickTree);
    EXPECT_FALSE(UIManager::Instance().FindWindow<DailyCheckWindow>());
    EXPECT_EQ(GuideManager::Instance().CurrentTarget(), game.Find("MainUIWindow//btn_Click"));
}

} // namespace
