/*
 * Tests an offer made of several steps, each paid after its own video. The fixture opens the
 * window over the booted game, and each test clicks step buttons, sends rewards and compares the
 * gain in money with the configured amounts. Collected steps are counted, and that count decides
 * whether the close button ends the window or only brings up a notice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/config/ConfigManager.h"
#include "game/rewards/ProcessAdNoticeWindow.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

std::string Item(int i) { return "ProcessAdNoticeWindow//item" + std::to_string(i); }

// The booted game with the multi-step offer opened over the main screen.
class ProcessAdNoticeWindowTest : public ::testing::Test {
protected:
    // The starting balance is taken after the window has opened, so Gained counts only what the
    // steps pay.
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Root().isOpen = true;
        UIManager::Instance().OpenWindow<ProcessAdNoticeWindow>();
        game.Frames(3);
        window = UIManager::Instance().FindWindow<ProcessAdNoticeWindow>();
        ASSERT_NE(window, nullptr) << "the window is opened by its address";
        startMoney = game.Player().money;
    }
    const std::vector<ProcessTaskAwardsConfig>& Steps() { return ConfigManager::gameConfig().processTaskAwardsConfig; }
    // Plays one step through: the click starts the video and the reward completes it. The payment
    // is visible as soon as this returns, as no frames are run.
    void Collect(int i) {
        game.Click(Item(i) + "/Btn_Get");
        game.Reward();
    }
    double Gained() { return game.Player().money - startMoney; }

    testsupport::GameWorld game;
    ProcessAdNoticeWindow* window = nullptr;
    double startMoney = 0;
};

TEST_F(ProcessAdNoticeWindowTest, ShowsOneItemPerStepWithItsAmount) {
    ASSERT_EQ(window->AwardsIUItemList.size(), Steps().size());
    EXPECT_FALSE(game.Active("ProcessAdNoticeWindow//go_TipUI"));
    for (std::size_t i = 0; i < Steps().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game.Get<engine::Text>(Item(static_cast<int>(i)) + "/Btn_Get/txt_money")->GetText(),
                  KestinCommon::NumberUtils::ToDollar(Steps()[i].awardNum))
            << "amounts read as money, as everywhere else";
        EXPECT_FALSE(game.Active(Item(static_cast<int>(i)) + "/img_gou"));
    }
}

// Collecting four steps is enough to make the close button work. The fifth entry is read for the
// logged amount, which is why at least five steps are required first.
TEST_F(ProcessAdNoticeWindowTest, FourStepsPayTheirAmountsLogTheBigAwardAndUnlockClosing) {
    ASSERT_GE(Steps().size(), 5u);
    double expected = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Collect(i);
        expected += Steps()[i].awardNum;
        EXPECT_DOUBLE_EQ(Gained(), expected);
        EXPECT_TRUE(game.Active(Item(i) + "/img_gou"));
        EXPECT_FALSE(game.Get<engine::Button>(Item(i) + "/Btn_Get")->Interactable());
    }
    EXPECT_EQ(window->getTaskAwards, 4);
    EXPECT_TRUE(game.world.Logged("获得大奖:" + std::to_string(Steps()[4].awardNum), engine::LogKind::Log));

    game.Click(Item(0) + "/Btn_Get"); // a collected step starts no second video
    // With the button disabled no video was started, so this reward must find no callback that
    // pays.
    game.Reward();
    EXPECT_DOUBLE_EQ(Gained(), expected);

    // Set to a known value so that the drop to 2 proves that closing the window reached the tree.
    TreeMananger::Instance().rainClickCount = 3;
    game.Click("ProcessAdNoticeWindow//btn_close");
    game.Frames(2);
    EXPECT_EQ(UIManager::Instance().FindWindow<ProcessAdNoticeWindow>(), nullptr);
    EXPECT_EQ(TreeMananger::Instance().rainClickCount, 2) << "its end hands out the rain's next offer";
}

// After two of the steps the close button must not end the window: it shows the notice, and
// confirming that only hides the notice again.
TEST_F(ProcessAdNoticeWindowTest, ClosingAfterTwoStepsShowsTheNoticeAndKeepsTheWindow) {
    Collect(0);
    Collect(1);
    game.Click("ProcessAdNoticeWindow//btn_close");
    game.Frames(2);
    EXPECT_TRUE(game.Active("ProcessAdNoticeWindow//go_TipUI"));
    EXPECT_EQ(UIManager::Instance().FindWindow<ProcessAdNoticeWindow>(), window);

    game.Click("ProcessAdNoticeWindow//go_TipUI/btn_ok");
    EXPECT_FALSE(game.Active("ProcessAdNoticeWindow//go_TipUI"));
}

TEST_F(ProcessAdNoticeWindowTest, AVideoLeftUnrewardedDoesNotPayAStepTwice) {
    game.Click(Item(1) + "/Btn_Get");
    // The first video ends without a reward, yet its callback may still be waiting when the second
    // one starts. The single reward below can then run both, and the step must count and pay once.
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(1);
    game.Click(Item(1) + "/Btn_Get");
    game.Reward();
    EXPECT_DOUBLE_EQ(Gained(), Steps()[1].awardNum);
    EXPECT_EQ(window->getTaskAwards, 1);
}

TEST_F(ProcessAdNoticeWindowTest, BadStepIndexFromTheTemplateDoesNothing) {
    // The step index arrives as text. "1x" is the telling case: a lenient parser such as std::stoi
    // would read it as 1 and start a video for that step.
    for (const char* argument : {"", "x", "1x"}) {
        // The result of 1 shows that the message did reach a handler; otherwise the missing video
        // would prove nothing.
        EXPECT_EQ(window->GetGameObject()->SendMessage("BtnClick", argument), 1);
    }
    EXPECT_EQ(game.plugin->CountOf("showRewardedVideoAd"), 0u);
    EXPECT_TRUE(game.world.Logged("is not a step index", engine::LogKind::Error));
}

} // namespace
