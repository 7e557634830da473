/*
 * Walks a new player through the tutorial, from the first check-in to the light on the cash-out
 * button. Each step clicks what the guide points at, lets the animations run, then checks the
 * guide's state and its new target with ExpectGuideOn(). The states follow one another as
 * clickTree, getMoney, uplevelTree and clickCashOut, so a step that fails usually breaks those
 * after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/rewards/DailyCheckWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

// A brand-new player, played as a player clicks: the open switch comes on,
// the check-in window opens with the guide, and the guide walks on.
class TutorialStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Root().NoticeChangeOpen(true);
        game.Seconds(1);
    }
    float MaskAlpha() { return game.Get<engine::Image>("//GuideOverlay/bg")->GetColor().a; }
    // The hand sits on `target` and the dimming shows.
    void ExpectGuideOn(const std::string& target) {
        // Names the target in a failure message, as the helper's own line is the same for every
        // step.
        SCOPED_TRACE(target);
        EXPECT_TRUE(GuideManager::guiding);
        engine::SceneObject* lit = GuideManager::Instance().CurrentTarget();
        // A failed ASSERT leaves this helper but not the test that called it; here it keeps a null
        // target from being used below.
        ASSERT_TRUE(lit);
        EXPECT_EQ(lit, game.Find(target));
        engine::SceneObject* hand = GuideManager::Instance().Hand();
        ASSERT_TRUE(hand) << "the hand is gone";
        EXPECT_TRUE(hand->ActiveInHierarchy());
        // The hand is a child of the lit object, so it is placed relative to that object.
        EXPECT_EQ(hand->Parent(), lit);
        // 120 of 255 is about 0.471; the tolerance absorbs rounding in the stored colour.
        EXPECT_NEAR(MaskAlpha(), 120.0f / 255, 1e-3);
    }
    void TapTree(int times) {
        for (int i = 0; i < times; ++i) {
            game.Click("MainUIWindow//btn_Click");
            // Time passes between taps, so ten of them spread over 1.5 seconds instead of falling
            // into one frame.
            game.Seconds(0.15);
        }
    }

    testsupport::GameWorld game;
};

TEST_F(TutorialStartTest, CheckInTreePrizeLevelUpThenCashOut) {
    ASSERT_TRUE(UIManager::Instance().FindWindow<DailyCheckWindow>());
    ExpectGuideOn("DailyCheckWindow//checkDayBtn");

    game.Click("DailyCheckWindow//checkDayBtn");
    EXPECT_EQ(game.plugin->CountOf("showRewardedVideoAd"), 0u) << "the first check-in is free";
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::clickTree);
    EXPECT_FALSE(UIManager::Instance().FindWindow<DailyCheckWindow>());
    EXPECT_DOUBLE_EQ(game.Player().money, 2) << "day one's reward, on the coins' arrival";
    ExpectGuideOn("MainUIWindow//btn_Click");

    // Ten taps bring up the prize window and move the guide from clickTree to getMoney.
    TapTree(10);
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::getMoney);
    ExpectGuideOn("PrizeWindow//collectNoAd");

    // The light sits on "collectNoAd" but the click goes to "collectNoAdBtn", a different path, so
    // the two names must not be merged.
    game.Click("PrizeWindow//collectNoAdBtn");
    game.Seconds(1.2);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::uplevelTree);
    ExpectGuideOn("MainUIWindow//btn_UpLevelClick");

    game.Click("MainUIWindow//btn_UpLevelClick");
    game.Seconds(1);
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::clickCashOut);
    ExpectGuideOn("MoneyWindow//cashOut");
    EXPECT_FALSE(game.world.Logged("", engine::LogKind::Error));
}

} // namespace
