/*
 * The lucky draw is played from the click to the prize. A click on play asks for a video, its
 * reward starts the light, the light runs around a ring of eight cells along one of two curves,
 * and the cell where it stops decides what the prize window offers. The light's currIndex is both
 * the start of the next run and the result of the last, so tests set it before a run and read it
 * after. From the request until the light stops, the draw is busy and refuses a second play or
 * closing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "game/core/config/ConfigManager.h"
#include "game/rewards/LuckDarwWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/rewards/RoundLight.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

using engine::AnimationCurve;

// The booted game with the lucky draw opened from the main screen by a
// returning player, videos on.
class LuckDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Player().guideState = GuideState::complete;
        game.Root().isOpen = true;
        UIManager::Instance().OpenWindow<LuckDarwWindow>({}, false, true);
        game.Frames(3);
        window = UIManager::Instance().FindWindow<LuckDarwWindow>();
        ASSERT_TRUE(window);
        // This pointer belongs to the open window's light and must not be used once the window has
        // closed.
        light = window->roundLight.Get();
        ASSERT_TRUE(light);
    }
    // The cell the light shows.
    int Lit() {
        // Stays -1 when no cell is lit; if several were, the last one would be returned.
        int lit = -1;
        for (std::size_t i = 0; i < light->itemList.size(); ++i)
            if (light->itemList[i]->Find("select")->ActiveSelf()) lit = static_cast<int>(i);
        return lit;
    }
    // Both curves the same, so the 50/50 pick does not matter.
    void OneCurve(const AnimationCurve& curve) {
        light->animationCurve = curve;
        light->animationCurve2 = curve;
    }
    // Reward answers the request made by the click, so the light is still running when this
    // returns.
    void PlayAndWatch() {
        game.Click("LuckDarwWindow//btn_play");
        game.Reward();
    }
    // The limit of 600 frames turns a run that never ends into a failure instead of a hang.
    void UntilStopped() {
        for (int i = 0; i < 600 && light->Busy(); ++i) game.Frames(1);
        ASSERT_FALSE(light->Busy());
    }
    std::size_t Videos() { return game.plugin->CountOf("showRewardedVideoAd"); }

    testsupport::GameWorld game;
    LuckDarwWindow* window = nullptr;
    RoundLight* light = nullptr;
};

TEST_F(LuckDrawTest, TheLightRunsAlongTheCurveAndStopsWhereItEnds) {
    // The curve gives the distance from the start cell over time, here from 0 to 5 cells in 2
    // seconds.
    OneCurve(AnimationCurve({{0, 0, 0, 4}, {2, 5, 0, 0}}));
    light->currIndex = 6;
    PlayAndWatch();
    std::vector<int> seen;
    while (light->Busy()) {
        game.Frames(1);
        // Frames before the run has begun are skipped, and a cell is noted only when it differs
        // from the last one, so the list shows the path and not the frame count.
        if (light->time > 0 && (seen.empty() || seen.back() != Lit())) seen.push_back(Lit());
    }
    EXPECT_EQ(seen, (std::vector<int>{6, 7, 0, 1, 2, 3})) << "one cell at a time, around the ring";
    EXPECT_EQ(light->currIndex, 3) << "6 + 5 around eight cells";
    EXPECT_EQ(Lit(), 3);
    EXPECT_TRUE(PrizeWindow::ins->IsShowing()) << "the stop cell's prize is offered";
}

TEST_F(LuckDrawTest, ANegativeCurveValueStillLightsACellOfTheRing) {
    // From cell 1 the curve goes back to 1 - 3 = -2, which is cell 6 of the ring, and ends at 1 +
    // 2 = 3. The remainder of -2 by 8 is -2 in C++, so a plain remainder would point outside the
    // list.
    OneCurve(AnimationCurve({{0, 0, 0, 0}, {1, -3, 0, 0}, {2, 2, 0, 0}}));
    light->currIndex = 1;
    PlayAndWatch();
    while (light->Busy()) {
        game.Frames(1);
        ASSERT_GE(Lit(), 0);
    }
    EXPECT_EQ(light->currIndex, 3);
}

// What each stop cell hands out, through the prize window's fragment face.
TEST_F(LuckDrawTest, EachCellPaysItsPrizeThroughThePrizeWindow) {
    // Pieces are counted as one sum because GoldFrag hands out two of a random kind, so no single
    // counter could be expected to change.
    struct Case {
        const char* cell;
        bool doubled;
        double money;
        int fragments; // phone, console and handheld pieces together
    };
    for (Case c : {Case{"Money", false, 20, 0}, Case{"Money", true, 40, 0}, Case{"IPhoneFrag", true, 0, 2},
                   Case{"PSFrag", false, 0, 1}, Case{"SwtichFrag", false, 0, 1}, Case{"GoldFrag", false, 0, 2},
                   Case{"GoldMoney", false, 0, 0}}) {
        SCOPED_TRACE(std::string(c.cell) + (c.doubled ? " doubled" : ""));
        const double money = game.Player().money;
        // A reference, so the later sum sees the new counts, while pieces keeps the old total as a
        // plain number.
        const auto& awards = game.Player().exchangeAwardsData;
        const int pieces = awards.IpNum + awards.psNum + awards.SwNum;
        // Hands the cell over directly, without a video or a run, so each prize is tested apart
        // from where the light would stop.
        window->GetItem(0, game.Find(std::string("LuckDarwWindow//cells/") + c.cell));
        game.Frames(1);
        if (c.money == 0 && c.fragments == 0) {
            EXPECT_FALSE(PrizeWindow::ins->IsShowing()) << "no prize on this cell";
            // With no prize window there is no button to press, so the rest of the case is left
            // out.
            continue;
        }
        ASSERT_TRUE(PrizeWindow::ins->IsShowing());
        // Doubling needs a video reward of its own, while the plain collect pays without one.
        if (c.doubled) {
            game.Click("PrizeWindow//FragGo/btn_double");
            game.Reward();
        } else {
            game.Click("PrizeWindow//FragGo/btn_collect");
        }
        game.Seconds(1);
        EXPECT_DOUBLE_EQ(game.Player().money - money, c.money);
        EXPECT_EQ(awards.IpNum + awards.psNum + awards.SwNum - pieces, c.fragments);
    }
    // The label must match the record after all the cases. The phone count is read here because
    // GoldFrag may have added to it at random.
    const auto& awards = game.Player().exchangeAwardsData;
    EXPECT_EQ(game.TextOf("LuckDarwWindow//currIP"),
              std::to_string(awards.IpNum) + "/" + std::to_string(ConfigManager::gameConfig().prizeExchange.Iphone));
}

// From the request to the prize: one video, no second run, and no closing.
TEST_F(LuckDrawTest, ABusyDrawTakesNoSecondPlayAndCannotBeClosed) {
    game.Click("LuckDarwWindow//btn_play");
    // The first click's video is still unanswered, so this one must not ask for another.
    game.Click("LuckDarwWindow//btn_play");
    EXPECT_EQ(Videos(), 1u);
    window->FinishWindow();
    game.Frames(2);
    EXPECT_TRUE(UIManager::Instance().FindWindow<LuckDarwWindow>()) << "refused while the video plays";

    // The reward ends the wait for the video but starts the light, so the draw stays busy without
    // a break.
    game.Reward();
    game.Click("LuckDarwWindow//btn_play");
    window->FinishWindow();
    game.Frames(2);
    EXPECT_EQ(Videos(), 1u);
    EXPECT_TRUE(UIManager::Instance().FindWindow<LuckDarwWindow>()) << "refused while the light runs";
    UntilStopped();
}

// A video closed without its reward frees the draw; its reward, if it comes
// late, finds the window gone and calls nothing.
TEST_F(LuckDrawTest, AVideoClosedUnrewardedLetsTheWindowClose) {
    game.Click("LuckDarwWindow//btn_play");
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(1);
    EXPECT_FALSE(window->Busy());
    window->FinishWindow();
    game.Frames(2);
    ASSERT_FALSE(UIManager::Instance().FindWindow<LuckDarwWindow>());
    game.Reward();
    // Gives a run started by the late reward time to show its prize, so the check below would
    // catch it.
    game.Seconds(6);
    EXPECT_FALSE(PrizeWindow::ins->IsShowing());
}

// The shipped curves end at rest before the stop, so a run lands exactly
// where the odds say, at any frame rate, from any cell.
TEST_F(LuckDrawTest, TheShippedCurvesStopWhereTheOddsSay) {
    for (const AnimationCurve* curve : {&light->animationCurve, &light->animationCurve2}) {
        ASSERT_FALSE(curve->Keys().empty());
        // The last key must come no later than the end of the run. The curve then rests on its
        // final value, and a longer last frame cannot change the stop cell.
        EXPECT_LE(curve->Keys().back().time, light->RunLength());
        EXPECT_GE(curve->Keys().back().value, 0);
    }
    // Two frame lengths and eight start cells make sixteen runs; the same stop is expected at both
    // rates.
    for (double dt : {1.0 / 60, 1.0 / 23}) {
        for (int from = 0; from < 8; ++from) {
            SCOPED_TRACE(testing::Message() << "dt " << dt << " from " << from);
            light->currIndex = from;
            // Asked before Begin, since the run moves currIndex. The list holds one stop for each
            // curve, in the order tested below.
            const std::vector<int> stops = light->NextStops(from);
            light->Begin({});
            while (light->Busy()) game.Frames(1, dt);
            // The curve is picked at random, so the test looks up which one ran and compares with
            // that curve's stop.
            const int which = light->currAnimationCurve == &light->animationCurve ? 0 : 1;
            EXPECT_EQ(light->currIndex, stops[static_cast<std::size_t>(which)]);
        }
    }
}

TEST_F(LuckDrawTest, TheWindowShowsTheOddsOfTheNextDraw) {
    game.Click("LuckDarwWindow//btn_odds");
    EXPECT_TRUE(game.Active("LuckDarwWindow//oddsPanel"));
    const std::string shown = game.TextOf("LuckDarwWindow//txt_odds");
    EXPECT_EQ(shown, LuckDarwWindow::OddsText(LuckDarwWindow::NextDrawOdds(*light)));
    double total = 0;
    // The chances are floating-point sums, so the total may miss 1 by a tiny rounding error.
    for (const auto& [kind, chance] : LuckDarwWindow::NextDrawOdds(*light)) total += chance;
    EXPECT_NEAR(total, 1, 1e-12);
    // From the first cell the shipped ring offers a phone piece or two random pieces.
    EXPECT_NE(shown.find("1 phone piece: 50%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 pieces of a random kind: 50%"), std::string::npos) << shown;
    game.Click("LuckDarwWindow//oddsPanel");
    EXPECT_FALSE(game.Active("LuckDarwWindow//oddsPanel"));
}

} // namespace
