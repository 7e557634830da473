/*
 * Plays the cash-out tutorial with real clicks, from the money bar's button through a card and its
 * redeem to the tree. The checks compare the step in the player data, the step in the saved file
 * and the control the guide points at. The steps run clickCashOut, clickPCard, redeem, end, and
 * they can still be finished after the window was closed midway. The tutorial's redeem must take
 * no cash and start no card.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CashOutWorld.h"
#include "game/ui/GuideManager.h"

namespace cashouttest {
namespace {

constexpr const char* paypalButton = "CashOutWindow//chooseCardsParent/paypal";
constexpr const char* tree = "MainUIWindow//btn_Click";

// A new player whose tree has just levelled up: the tutorial points at the
// cash-out button, with only the little cash of the first prizes.
class CashOutGuideTest : public CashOutWorld {
protected:
    // The base fixture sets the step to complete, so clickCashOut is written after it has run. The
    // $24 lies far below the $1000 of the first card, so the later redeem cannot pass as an
    // ordinary exchange.
    void SetUp() override {
        CashOutWorld::SetUp();
        game.Player().money = 24;
        guide().Save(GuideState::clickCashOut);
        guide().DoGuide(GuideState::clickCashOut);
        game.Seconds(0.6);
    }
    static GuideManager& guide() { return GuideManager::Instance(); }
    static engine::SceneObject* Lit() { return guide().CurrentTarget(); }
    bool OverlayUp() { return GuideManager::guiding && game.Root().guideHandRoot->ActiveSelf(); }
    GuideState Step() { return game.Player().guideState; }
    // Parsed from the stored PlayerData.json, so a step that changed in memory but was not saved
    // shows up as a difference from Step().
    int SavedStep() { return nlohmann::json::parse(game.world.data.Read("PlayerData.json"))["guideState"].get<int>(); }
    // Gives the window up to ten frames to appear and does not fail by itself when it stays away;
    // the caller's next check on the window or the overlay has to catch that.
    void OpenUnderTheGuide() {
        game.Click(cashOutButton);
        for (int i = 0; i < 10 && !Window(); ++i) game.Frames(1);
        game.Seconds(0.6);
    }
    bool AnyCardStarted() {
        for (const auto& card : game.Player().exchangeCardData)
            if (card.state != CardsExchangeState::none) return true;
        return false;
    }
};

TEST_F(CashOutGuideTest, WalksFromCashOutThroughACardToTheTreeAndTakesNoCash) {
    ASSERT_TRUE(OverlayUp());
    ASSERT_EQ(Lit(), game.Find(cashOutButton));
    OpenUnderTheGuide();
    ASSERT_TRUE(Window());
    EXPECT_EQ(Step(), GuideState::clickPCard);
    EXPECT_TRUE(OverlayUp());
    EXPECT_EQ(Lit(), game.Find(paypalButton));
    EXPECT_EQ(Lit(), Window()->guideCard.Get());
    EXPECT_NE(HitAt("CashOutWindow//btn_close"), game.Find("CashOutWindow//btn_close")) << "only the card is lit";
    game.Frames(1);
    ASSERT_TRUE(Window());

    game.Click(paypalButton);
    game.Seconds(0.6);
    EXPECT_EQ(Step(), GuideState::redeem);
    EXPECT_EQ(SavedStep(), static_cast<int>(GuideState::redeem));
    EXPECT_EQ(Lit(), game.Find(Item(0) + "/stateNone/RedeemBtn"));
    EXPECT_NE(HitAt("CashOutWindow//redeemUI/btn_back"), game.Find("CashOutWindow//redeemUI/btn_back"));
    game.Frames(1);

    Redeem(0);
    game.Frames(2);
    EXPECT_FALSE(Window()) << "the tutorial's redeem closes the window";
    EXPECT_EQ(Step(), GuideState::end);
    EXPECT_EQ(SavedStep(), static_cast<int>(GuideState::end));
    EXPECT_DOUBLE_EQ(game.Player().money, 24);
    EXPECT_FALSE(AnyCardStarted());
    EXPECT_TRUE(Shows("UIRoot/StaticUI/MoneyWindow/moneyPanel"));
    EXPECT_TRUE(OverlayUp());
    EXPECT_EQ(Lit(), game.Find(tree));

    game.Seconds(0.6);
    game.Click(tree);
    EXPECT_FALSE(OverlayUp()) << "one more tap ends the tutorial";
    EXPECT_EQ(Step(), GuideState::end);
}

TEST_F(CashOutGuideTest, ClosingTheWindowMidGuideTakesTheLightDownAndTheStepsStillFinish) {
    OpenUnderTheGuide();
    ASSERT_TRUE(OverlayUp());
    // Closed through its own method, because a click on btn_close does not land there while the
    // card is lit, as the walk-through test checks.
    Window()->FinishWindow();
    game.Frames(2);
    EXPECT_FALSE(Window());
    EXPECT_FALSE(OverlayUp()) << "no light left on a control that is gone";
    EXPECT_EQ(Step(), GuideState::clickPCard);
    EXPECT_TRUE(Shows(cashOutButton));

    // The card choice shows the step again on the next opening.
    OpenUnderTheGuide();
    EXPECT_TRUE(OverlayUp());
    EXPECT_EQ(Lit(), game.Find(paypalButton));
    game.Click(paypalButton);
    game.Seconds(0.6);
    ASSERT_EQ(Step(), GuideState::redeem);
    Window()->FinishWindow();
    game.Frames(2);
    EXPECT_FALSE(OverlayUp());

    // At the redeem step the next open card's redeem finishes the tutorial.
    OpenUnderTheGuide();
    // Unlike clickPCard, the redeem step is not lit again on reopening. It is still pending,
    // though, so redeeming a gp card ends the tutorial just as a paypal card would.
    EXPECT_FALSE(OverlayUp());
    Choose("gp");
    Redeem(0);
    game.Frames(2);
    EXPECT_FALSE(Window());
    EXPECT_EQ(Step(), GuideState::end);
    EXPECT_FALSE(AnyCardStarted());
    EXPECT_EQ(Lit(), game.Find(tree));
}

TEST_F(CashOutGuideTest, TheRedeemStepPointsAtAnOpenCard) {
    // A started record has no redeem button to offer, so the light has to move from item 0 to item
    // 1. A guide tied to the first item would point at a hidden button.
    Put(Card(CardsType::paypal, 1000), CardsExchangeState::Processing, 1);
    OpenUnderTheGuide();
    game.Click(paypalButton);
    game.Seconds(0.6);
    ASSERT_EQ(Step(), GuideState::redeem);
    ASSERT_TRUE(Shows(Item(0) + "/stateProcessing")) << "the started card comes first";
    EXPECT_EQ(Lit(), game.Find(Item(1) + "/stateNone/RedeemBtn"));
    Redeem(1);
    game.Frames(2);
    EXPECT_EQ(Step(), GuideState::end);
    EXPECT_FALSE(Window());
}

} // namespace
} // namespace cashouttest
