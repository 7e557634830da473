/*
 * Exercises the window that presents a won prize, either as money or as fragments, and hands the
 * amount to a callback when the player collects it. The tests open it directly, click its
 * controls, feed video events through the fake plugin and let game time pass, then look at what
 * the callback received. Time matters throughout: the show animation has to finish before clicks,
 * coins land after the click, and hiding is an animation too. What they guard above all is that a
 * prize is paid once, to the right callback, and only when it was earned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/record/PlayerData.h"
#include "game/rewards/PrizeWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TipWindow.h"
#include "support/GameWorld.h"

namespace {

constexpr const char* kWindow = "StaticUI/PrizeWindow";
constexpr const char* kCollectAd = "StaticUI/PrizeWindow//moneyGo/btn_collectAD";
constexpr const char* kCollectNoAd = "StaticUI/PrizeWindow//collectNoAdBtn";
constexpr const char* kThanks = "StaticUI/PrizeWindow//moneyGo/thanks";

// The booted game with the prize window as the tree would open it.
class PrizeWindowTest : public ::testing::Test {
protected:
    // The plugin's calls made during boot are cleared, so the banner and video counts in the tests
    // start at zero.
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        window = PrizeWindow::ins;
        ASSERT_NE(window, nullptr);
        game.plugin->ClearCalls();
    }

    // The callback the tree passes: written down with whether the window had
    // already started hiding (its banner closed) when the money arrived.
    std::function<void(double)> Record() {
        return [this](double amount) {
            paid.push_back(amount);
            // The count runs from SetUp on, so the flag is telling only for the first hide of a
            // test; after that it stays true.
            paidAfterHide.push_back(game.plugin->CountOf("dismissBannerAd") > 0);
        };
    }
    // Tests that expect a video or a shown banner turn this on before they open the window.
    void OpenSwitch() { game.Root().isOpen = true; }
    bool Shown() { return window->IsShowing(); }
    std::string TipText() { return TipWindow::Instance->txt_msg->GetText(); }
    // The decline control comes in late; wait for it before clicking.
    void WaitForThanks() { game.Seconds(2); }

    testsupport::GameWorld game;
    PrizeWindow* window = nullptr;
    std::vector<double> paid;
    std::vector<bool> paidAfterHide;
};

TEST_F(PrizeWindowTest, StartsHiddenAndIsTheOneInstance) {
    EXPECT_EQ(game.Find(kWindow)->GetComponent<PrizeWindow>(), window);
    EXPECT_FALSE(Shown());
}

TEST_F(PrizeWindowTest, PrizeWithoutAdPaysOnceWhenTheCoinsLandAfterHidingStarted) {
    window->ShowMoney(12.5, Record(), false);
    game.Seconds(0.5);
    EXPECT_TRUE(game.Active(kCollectNoAd));
    EXPECT_EQ(game.Get<engine::Text>("StaticUI/PrizeWindow//money_text")->GetText(), "$12.50");

    game.Click(kCollectNoAd);
    EXPECT_TRUE(paid.empty()) << "paid when the coins land, not at the click";
    EXPECT_TRUE(Shown()) << "hiding plays the show animation backwards";
    // Goes straight to the handler instead of through the button, so it is the handler itself that
    // has to ignore the repeat.
    window->MoneyColletClick(); // a second tap while it shrinks
    game.Seconds(1.5);
    ASSERT_EQ(paid, std::vector<double>{12.5});
    EXPECT_TRUE(paidAfterHide[0]) << "the window hides at once; the money comes with the coins";
    EXPECT_FALSE(Shown());
    EXPECT_EQ(game.plugin->CountOf("showRewardedVideoAd"), 0u);

    // Waits on after the first payment, so that a late second one from the extra tap would show
    // up.
    game.Seconds(2);
    EXPECT_EQ(paid.size(), 1u);
}

TEST_F(PrizeWindowTest, PrizeWithAdPaysOnlyOnTheReward) {
    OpenSwitch();
    window->ShowMoney(3, Record(), true);
    game.Seconds(0.5);
    EXPECT_FALSE(game.Active(kCollectNoAd)) << "an advertised prize has only the video collect";

    game.Click(kCollectAd);
    EXPECT_EQ(game.plugin->CountOf("showRewardedVideoAd"), 1u);
    // The player closes the video early: the closed event arrives without a reward event before
    // it.
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Seconds(2);
    EXPECT_TRUE(paid.empty()) << "a video closed before its reward pays nothing";
    EXPECT_TRUE(Shown());

    // No new click is made here. The reward reaches the callback kept from the closed video, and
    // the prize still open on screen is paid by it.
    game.Reward();
    game.Seconds(1.5);
    EXPECT_EQ(paid, std::vector<double>{3});
    EXPECT_FALSE(Shown());
}

TEST_F(PrizeWindowTest, NoVideoShowsTheRefusalAndKeepsThePrize) {
    OpenSwitch();
    // The plugin now reports that no video is available, so the click must end in the tip and
    // leave the prize for another try.
    game.plugin->SetResult("hasRewardedVideoAd", false);
    window->ShowMoney(3, Record(), true);
    game.Seconds(0.5);
    game.Click(kCollectAd);
    game.Seconds(1);
    EXPECT_TRUE(TipWindow::Instance->GetGameObject()->ActiveSelf());
    EXPECT_EQ(TipText(), ConfigExtension::ToMsg(2));
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(paid.empty());
}

TEST_F(PrizeWindowTest, AVideoLeftUnrewardedDoesNotPayTheNextPrizeTwice) {
    // The facade keeps an unrewarded video's callback until the next reward,
    // which then runs both.
    OpenSwitch();
    window->ShowMoney(3, Record(), true);
    game.Seconds(0.5);
    game.Click(kCollectAd);
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(1);
    WaitForThanks();
    // Declines the first prize, which leaves its video callback behind with nothing on screen to
    // pay.
    game.Click(kThanks);
    game.Seconds(1);

    window->ShowMoney(7, Record(), true);
    game.Seconds(0.5);
    game.Click(kCollectAd);
    // This one reward runs the stale callback as well as the new one. The result must be a single
    // 7: neither 3 and 7, nor 7 twice because both callbacks pay whatever prize is current.
    game.Reward();
    game.Seconds(1.5);
    EXPECT_EQ(paid, std::vector<double>{7});
}

TEST_F(PrizeWindowTest, BarFillsTowardThreeThousand) {
    struct Case {
        double cash;
        float fill;
    };
    // The fill is cash / 3000, held at 1 from there on: 1500 gives 0.5, and 4500 would give 1.5
    // but stays at 1.
    for (Case c : {Case{0, 0}, Case{1500, 0.5f}, Case{3000, 1}, Case{4500, 1}}) {
        SCOPED_TRACE(c.cash);
        game.Player().money = c.cash;
        // The window is not hidden between the cases and no frame is run, so the bar has to be set
        // within the call itself, also when the window is already up.
        window->ShowMoney(1, {}, false);
        EXPECT_FLOAT_EQ(window->process->FillAmount(), c.fill);
    }
}

TEST_F(PrizeWindowTest, MarkersLightOnlyForAmountsWithAnOpenCard) {
    // Puts every card except those for 2000 into review, which leaves 2000 as the one amount that
    // can still be exchanged.
    for (ExchangeCardData& card : game.Player().exchangeCardData) {
        if (card.AwardsNum != 2000) card.state = CardsExchangeState::InReview;
    }
    window->ShowMoney(1, {}, false);
    engine::SceneObject* markers = window->numParent.Get();
    ASSERT_NE(markers, nullptr);
    // Guards the access to expected[2] below, since the expectation is sized by the number of
    // markers found.
    ASSERT_GE(markers->ChildCount(), 3u);
    std::vector<bool> lit;
    for (const auto& marker : markers->Children()) lit.push_back(marker->Find("statelight")->ActiveSelf());
    std::vector<bool> expected(lit.size(), false);
    expected[2] = true; // 1000, 1500, 2000, ...
    EXPECT_EQ(lit, expected);
    EXPECT_TRUE(window->HavnCard(2000));
    EXPECT_FALSE(window->HavnCard(1500));
    EXPECT_FALSE(window->HavnCard(2000.5)) << "only an exact amount has a card";
}

// A fragment prize has two ways out: the double button pays twice the count after a rewarded
// video, the plain one pays the count at once. Only one of the four icons may be on, and a kind
// without an icon shows none of them.
TEST_F(PrizeWindowTest, FragmentFaceShowsTheKindAndPaysOnceOrTwiceAfterAVideo) {
    struct Case {
        PrizeType kind;
        const char* icon;
    };
    OpenSwitch();
    for (Case c : {Case{PrizeType::IPhoneFrag, "ip"}, Case{PrizeType::PSFrag, "ps"}, Case{PrizeType::SwtichFrag, "sw"},
                   Case{PrizeType::Money, "money"}}) {
        SCOPED_TRACE(c.icon);
        std::vector<int> got;
        // The callback holds a reference to this pass's own list, so it must have run before the
        // pass ends; the wait after the reward sees to that.
        window->Show(c.kind, 2, [&](int n) { got.push_back(n); });
        game.Seconds(0.5);
        EXPECT_FALSE(game.Active("StaticUI/PrizeWindow//moneyGo"));
        EXPECT_EQ(window->text->GetText(), "X 2");
        for (const char* icon : {"ip", "ps", "sw", "money"}) {
            EXPECT_EQ(game.Active(std::string("StaticUI/PrizeWindow//icons/") + icon), std::string(icon) == c.icon)
                << icon;
        }
        game.Click("StaticUI/PrizeWindow//FragGo/btn_double");
        EXPECT_TRUE(got.empty());
        game.Reward();
        game.Seconds(0.5);
        // The count of 2 is paid once as 2 * 2 = 4, not as 2 and then 4.
        EXPECT_EQ(got, std::vector<int>{4});
        EXPECT_FALSE(Shown());
    }

    std::vector<int> got;
    window->Show(PrizeType::GoldFrag, 3, [&](int n) { got.push_back(n); });
    game.Seconds(0.5);
    for (const char* icon : {"ip", "ps", "sw", "money"}) {
        EXPECT_FALSE(game.Active(std::string("StaticUI/PrizeWindow//icons/") + icon)) << "no icon for other kinds";
    }
    game.Click("StaticUI/PrizeWindow//FragGo/btn_collect");
    game.Seconds(0.5);
    EXPECT_EQ(got, std::vector<int>{3});
    EXPECT_FALSE(Shown());
}

// An empty callback is allowed: collecting must skip the call, since invoking an empty
// std::function throws, and still close the window.
TEST_F(PrizeWindowTest, FragmentWithoutCallbackPaysNothingAndCloses) {
    window->Show(PrizeType::PSFrag, 2, {});
    game.Seconds(0.5);
    game.Click("StaticUI/PrizeWindow//FragGo/btn_collect");
    game.Seconds(0.5);
    EXPECT_FALSE(Shown());
}

TEST_F(PrizeWindowTest, GuideMovesToGetMoneyOnOpenAndToUplevelOnlyOnTheFreeCollect) {
    GuideManager& guide = GuideManager::Instance();
    game.Player().guideState = GuideState::clickTree;
    // The guide step changes inside this call, before any frame runs, as the next line checks.
    window->ShowMoney(2, Record(), false);
    EXPECT_EQ(guide.state(), GuideState::getMoney);
    game.Seconds(0.6);
    // The guide points at the button's parent and hangs its hand there, so the offsets below are
    // relative to that node.
    engine::SceneObject* target = window->collectNoAdBtn->Parent();
    EXPECT_EQ(guide.CurrentTarget(), target);
    engine::SceneObject* hand = guide.Hand();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->Parent(), target);
    EXPECT_FLOAT_EQ(hand->GetTransform().AnchoredPosition().x, 200);
    EXPECT_FLOAT_EQ(hand->GetTransform().AnchoredPosition().y, -110);

    game.Click(kCollectNoAd); // the lit control takes the click through the overlay
    // The guide moves on at the click, while the money follows only when the coins land.
    EXPECT_EQ(guide.state(), GuideState::uplevelTree);
    game.Seconds(1.5);
    EXPECT_EQ(paid, std::vector<double>{2});
}

// The counterpart of the free collect: the prize is paid, but payment through a video must not
// advance the guide.
TEST_F(PrizeWindowTest, GuideStaysAtGetMoneyWhenTheCollectNeedsAVideo) {
    OpenSwitch();
    game.Player().guideState = GuideState::getMoney;
    window->ShowMoney(2, Record(), true);
    game.Seconds(0.5);
    game.Click(kCollectAd);
    game.Reward();
    game.Seconds(1.5);
    EXPECT_EQ(paid, std::vector<double>{2});
    EXPECT_EQ(GuideManager::Instance().state(), GuideState::getMoney);
}

TEST_F(PrizeWindowTest, DeclineHidesThroughTheBackwardPlayAndPaysNothing) {
    window->ShowMoney(5, Record(), false);
    game.Seconds(0.5);
    engine::SceneObject* panel = game.Find("StaticUI/PrizeWindow/panel");
    EXPECT_FLOAT_EQ(panel->GetTransform().LocalScale().x, 1.0f);

    WaitForThanks();
    game.Click(kThanks);
    // The click only starts the closing animation; the node stays active until that has played to
    // its end.
    EXPECT_TRUE(Shown()) << "still closing";
    game.Seconds(0.5);
    EXPECT_FALSE(Shown()) << "the backward play switches the node off at its end";
    EXPECT_TRUE(paid.empty());

    window->ShowMoney(5, Record(), false);
    game.Frames(1);
    // One frame after reopening the panel must still be small. A scale near 1 would mean that the
    // animation was left at its end state and not restarted.
    EXPECT_LT(panel->GetTransform().LocalScale().x, 0.5f) << "showing again plays the show animation from the start";
    game.Seconds(0.5);
    EXPECT_FLOAT_EQ(panel->GetTransform().LocalScale().x, 1.0f);
}

// Reopens the window three frames into its closing. The backward play normally switches the node
// off at its end; here that must not happen, or the new prize would vanish unpaid. The first prize
// has no callback, so the 6 can come only from the second.
TEST_F(PrizeWindowTest, ShowingWhileClosingKeepsTheNewPrizeOnScreen) {
    window->ShowMoney(5, {}, false);
    game.Seconds(0.5);
    window->Hide();
    game.Frames(3);
    window->ShowMoney(6, Record(), false);
    game.Seconds(1);
    EXPECT_TRUE(Shown());
    game.Click(kCollectNoAd);
    game.Seconds(1.5);
    EXPECT_EQ(paid, std::vector<double>{6});
}

TEST_F(PrizeWindowTest, PlaysItsSoundEachTimeItComesUp) {
    engine::SceneObject* audio = game.Find("[AudioManager]");
    ASSERT_NE(audio, nullptr);
    // Counts the playing sources instead of looking for a certain clip. The music may already be
    // running, so the checks compare with a count taken beforehand.
    auto sounding = [&] {
        int n = 0;
        for (auto* source : audio->GetComponents<engine::AudioSource>()) n += source->IsPlaying() ? 1 : 0;
        return n;
    };
    const int music = sounding();
    window->ShowMoney(1, {}, false);
    game.Frames(3);
    EXPECT_EQ(sounding(), music + 1);
    window->ShowMoney(2, {}, false); // already up: no second sound
    game.Frames(3);
    EXPECT_EQ(sounding(), music + 1);

    // Two seconds let the sound run out, so the next opening is measured from the music alone
    // again.
    window->Hide();
    game.Seconds(2);
    EXPECT_EQ(sounding(), music);
    window->Show(PrizeType::PSFrag, 1, {});
    game.Frames(3);
    EXPECT_EQ(sounding(), music + 1);
}

TEST_F(PrizeWindowTest, BannerShowsOnEveryOpeningAndClosesOnEveryHide) {
    OpenSwitch();
    // No frames run between these calls, so showing and closing the banner must happen inside the
    // calls and not at the end of an animation. Both faces of the window are covered.
    window->ShowMoney(1, {}, false);
    window->Hide();
    window->Show(PrizeType::PSFrag, 1, {});
    window->Hide();
    std::vector<std::string> banner;
    // Picks only the banner calls out of the log and keeps their order, so a missing, doubled or
    // swapped call changes the list.
    for (const auto& call : game.plugin->Calls()) {
        if (call.method == "showBannerAd") banner.push_back("show:" + call.Arg(0));
        if (call.method == "dismissBannerAd") banner.push_back("close");
    }
    EXPECT_EQ(banner, (std::vector<std::string>{"show:1", "close", "show:1", "close"}));
}

} // namespace
