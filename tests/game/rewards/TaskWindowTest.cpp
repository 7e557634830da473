/*
 * Drives the task window in a booted game. Player progress is set before the window opens so that
 * the window draws from it, then collect buttons are clicked by scene path and time is run. An
 * award is expected a second after its click, because the money is paid when the coins arrive.
 * Targets and amounts are read from the game's own configuration, so the expected texts follow a
 * change to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Image.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/ConfigManager.h"
#include "game/rewards/TaskWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

std::string Item(int i) { return "TaskWindow//item" + std::to_string(i); }

class TaskWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Player().guideState = GuideState::complete;
        game.Root().isOpen = true;
    }
    // Runs three frames before looking the window up, so that it has had time to come up. ASSERT
    // cannot be used in a function that returns a value, so a missing window is recorded as a
    // failure and null is still returned.
    TaskWindow* Open() {
        UIManager::Instance().OpenWindow<TaskWindow>();
        game.Frames(3);
        auto* window = UIManager::Instance().FindWindow<TaskWindow>();
        EXPECT_TRUE(window);
        return window;
    }
    // Goes from slot to task id to configured task on every call, so the answer changes when the
    // slot's id changes. at() throws for a slot the player's list does not have.
    const TaskConfig::Task& TaskIn(int slot) { return *ConfigExtension::ToTask(game.Player().taskIdList.at(slot)); }
    float Fill(const std::string& path) { return game.Get<engine::Image>(path + "/progress/progress")->FillAmount(); }
    int Need() { return ConfigManager::gameConfig().taskConfig.needAwardsNum; }

    testsupport::GameWorld game;
};

TEST_F(TaskWindowTest, ShowsEachSlotsAwardProgressAndTheBigAward) {
    game.Player().taskProcess = {0, 1, 2, 3, 4};
    game.Player().awardsProcess = 3;
    Open();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int progress = game.Player().taskProcess[i];
        const int target = TaskIn(i).target;
        EXPECT_EQ(game.TextOf(Item(i) + "/Image/Text"), KestinCommon::NumberUtils::ToDollar(TaskIn(i).awardsNum));
        EXPECT_EQ(game.TextOf(Item(i) + "/Text"),
                  "Videos watched: " + std::to_string(progress) + "/" + std::to_string(target));
        // Progress 1 of a target of 3 must fill 0.333 of the bar, where whole-number division
        // would leave it at 0.
        EXPECT_FLOAT_EQ(Fill(Item(i)), static_cast<float>(progress) / static_cast<float>(target))
            << "a real division, not an integer one";
    }
    EXPECT_EQ(game.TextOf("TaskWindow//bigItem/Text"), "3/" + std::to_string(Need()));
    EXPECT_FLOAT_EQ(Fill("TaskWindow//bigItem"), 3.0f / static_cast<float>(Need()));
    EXPECT_EQ(game.plugin->CountOf("showBannerAd"), 1u);
}

TEST_F(TaskWindowTest, CollectingPaysOnArrivalSavesAndDrawsTheNextTask) {
    const int target = TaskIn(2).target;
    game.Player().taskProcess[2] = target;
    // Copied before the click: collecting can put another task in the slot, and TaskIn would then
    // read that one's award.
    const double award = TaskIn(2).awardsNum;
    Open();
    double shown = 0;
    // Copies the money only when the game announces a change, which lets the test tell the paid
    // amount from the displayed one. The variable is declared before the connection and so
    // outlives it.
    engine::Connection money = game.Root().SubscribeUpdateMoney([&] { shown = game.Player().money; });

    game.Click(Item(0) + "/btn_collect");
    EXPECT_DOUBLE_EQ(game.Player().money, 0) << "a slot below its target pays nothing";

    game.Click(Item(2) + "/btn_collect");
    EXPECT_EQ(game.Player().taskProcess[2], 0);
    EXPECT_EQ(game.Player().awardsProcess, 1);
    EXPECT_DOUBLE_EQ(shown, 0) << "the display follows when the coins arrive";
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, award);
    EXPECT_DOUBLE_EQ(shown, award);
    EXPECT_EQ(game.TextOf("TaskWindow//bigItem/Text"), "1/" + std::to_string(Need()));
    // The text search needs the space after the colon, just as the save writes it.
    EXPECT_NE(game.world.data.Read("PlayerData.json").find("\"awardsProcess\": 1"), std::string::npos);
}

TEST_F(TaskWindowTest, TheBigAwardPaysOnceItsBarIsFull) {
    game.Player().awardsProcess = Need() - 1;
    Open();
    game.Click("TaskWindow//bigItem/btn_collect");
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, 0);

    // The count is raised while the window stays open, so this click pays only if the window reads
    // the player's current count and not the one it drew on opening.
    game.Player().awardsProcess = Need();
    game.Click("TaskWindow//bigItem/btn_collect");
    game.Seconds(1);
    EXPECT_DOUBLE_EQ(game.Player().money, 999.99);
    EXPECT_EQ(game.TextOf("TaskWindow//bigItem/Text"), "0/" + std::to_string(Need()));
}

// The coins are in flight when the window closes: the award still reaches
// the file and the money display.
TEST_F(TaskWindowTest, ClosingWhileTheCoinsFlyLosesNothing) {
    game.Player().taskProcess[0] = TaskIn(0).target;
    const double award = TaskIn(0).awardsNum;
    TaskWindow* window = Open();
    game.Click(Item(0) + "/btn_collect");
    // Finishes the window before any second has been run for the coins, so the payment has to
    // complete without it.
    window->FinishWindow();
    game.Seconds(1);
    EXPECT_FALSE(UIManager::Instance().FindWindow<TaskWindow>());
    EXPECT_EQ(game.TextOf("MoneyWindow//txt_currMoney"), KestinCommon::NumberUtils::ToDollar(award));
    EXPECT_EQ(game.plugin->CountOf("dismissBannerAd"), 1u);
}

} // namespace
