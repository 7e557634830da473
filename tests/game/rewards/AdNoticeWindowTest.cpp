/*
 * Cash offers are opened in a booted game, answered with button clicks and plugin messages, and
 * checked for who pays and when. An offer starts with ShowMoney or with the rain notice of the
 * tree manager, and one frame passes before its buttons are read. Payment is measured twice, as
 * the change in the player's money and as the amounts handed to the recorded callback. With a
 * video, only the reward pays: closing the video leaves the offer open, and declining drops what
 * was waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/core/config/ConfigExtension.h"
#include "game/rewards/AdNoticeWindow.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/TipWindow.h"
#include "support/GameWorld.h"

namespace {

constexpr const char* kPanel = "StaticUI/AdNoticeWindow";
constexpr const char* kGet = "StaticUI/AdNoticeWindow//btn_Get";
constexpr const char* kAD = "StaticUI/AdNoticeWindow//btn_AD";
constexpr const char* kThanks = "StaticUI/AdNoticeWindow//btn_thanks";

class AdNoticeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        // Read only after Boot; a failed assert in SetUp keeps the test body from running on a
        // null panel.
        panel = AdNoticeWindow::ins;
        ASSERT_NE(panel, nullptr);
        startMoney = game.Player().money;
    }
    // The function writes through this, so it is usable only while the fixture lives. Keeping each
    // amount shows a double payment: 2.5 paid twice would give {2.5, 2.5}.
    std::function<void(double)> Record() {
        return [this](double amount) { called.push_back(amount); };
    }
    double Gained() { return game.Player().money - startMoney; }
    bool Shown() { return panel->GetGameObject()->ActiveSelf(); }

    testsupport::GameWorld game;
    AdNoticeWindow* panel = nullptr;
    double startMoney = 0;
    std::vector<double> called;
};

TEST_F(AdNoticeWindowTest, HiddenAfterItsFirstFrame) {
    EXPECT_EQ(game.Find(kPanel)->GetComponent<AdNoticeWindow>(), panel);
    EXPECT_FALSE(Shown());
}

TEST_F(AdNoticeWindowTest, OfferWithoutAdShowsOnlyCollectAndPaysOnce) {
    panel->ShowMoney(2.5, Record(), false);
    game.Frames(1);
    EXPECT_TRUE(game.Active(kGet));
    EXPECT_FALSE(game.Active(kAD));
    EXPECT_EQ(panel->txt_money->GetText(), "$2.50");

    game.Click(kGet);
    EXPECT_DOUBLE_EQ(Gained(), 2.5);
    EXPECT_EQ(called, std::vector<double>{2.5});
    EXPECT_FALSE(Shown());
    EXPECT_EQ(game.plugin->CountOf("showRewardedVideoAd"), 0u);
}

TEST_F(AdNoticeWindowTest, OfferWithAdPaysOnlyOnTheReward) {
    game.Root().isOpen = true;
    panel->ShowMoney(1.25, Record(), true);
    game.Frames(1);
    EXPECT_TRUE(game.Active(kAD));
    EXPECT_FALSE(game.Active(kGet));

    game.Click(kAD);
    // Closing carries no reward, so nothing is paid, yet the callback from the click keeps waiting
    // and the Reward below pays without a second click.
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(2);
    EXPECT_DOUBLE_EQ(Gained(), 0);
    EXPECT_TRUE(Shown());

    game.Reward();
    EXPECT_DOUBLE_EQ(Gained(), 1.25);
    EXPECT_EQ(called, std::vector<double>{1.25});
    EXPECT_FALSE(Shown());
}

TEST_F(AdNoticeWindowTest, NoVideoShowsTheRefusalAndKeepsTheOffer) {
    game.Root().isOpen = true;
    game.plugin->SetResult("hasRewardedVideoAd", false);
    panel->ShowMoney(1, {}, true);
    game.Frames(1);
    game.Click(kAD);
    EXPECT_TRUE(TipWindow::Instance->GetGameObject()->ActiveSelf());
    // Compared with configured message 2, so rewording the configuration does not break the test.
    EXPECT_EQ(TipWindow::Instance->txt_msg->GetText(), ConfigExtension::ToMsg(2));
    EXPECT_TRUE(Shown());
    EXPECT_DOUBLE_EQ(Gained(), 0);
}

TEST_F(AdNoticeWindowTest, DeclinedOfferIsNotPaidByALaterReward) {
    game.Root().isOpen = true;
    panel->ShowMoney(1, Record(), true);
    game.Frames(1);
    // This click leaves a callback waiting that the close message does not remove; declining has
    // to cancel it.
    game.Click(kAD);
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(1);
    game.Click(kThanks);
    EXPECT_FALSE(Shown());

    panel->ShowMoney(3, Record(), true);
    game.Frames(1);
    game.Click(kAD);
    game.Reward();
    EXPECT_DOUBLE_EQ(Gained(), 3) << "the waiting callback of the declined offer pays nothing";
    // The braces make a list holding the single value 3, not three zeros.
    EXPECT_EQ(called, std::vector<double>{3});
}

TEST_F(AdNoticeWindowTest, RainOfferShowsThePanelWithoutCallback) {
    TreeMananger& tree = TreeMananger::Instance();
    // Each notice uses up one count: 3 becomes 2 and still brings an offer, while 1 brings none.
    tree.rainClickCount = 3;
    tree.RainClickCountNotice();
    EXPECT_EQ(tree.rainClickCount, 2);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(panel->action);
    EXPECT_EQ(panel->txt_money->GetText().front(), '$');
    EXPECT_NE(game.Active(kAD), game.Active(kGet)) << "exactly one of the two collects";

    // The panel must be hidden first, or the first offer would still be showing at the last check.
    panel->OnClickThanks();
    tree.rainClickCount = 1;
    tree.RainClickCountNotice();
    EXPECT_FALSE(Shown()) << "the last offer of a rain shows nothing";
}

} // namespace
