/*
 * Drives the prize wheel through the booted game: clicks on the window's buttons start spins,
 * frames are run until the wheel rests, and the player record shows what was charged and paid. The
 * first test stands apart and checks the rule that maps a resting angle to a sector. The fixture
 * tests reuse that rule to predict where a spin must stop. A test calls Open before it touches the
 * window or wheel pointers, which are null until then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/common/utils/NumberUtils.h"
#include "game/core/config/ConfigManager.h"
#include "game/rewards/LuckyRotaryTableWindow.h"
#include "game/rewards/Rotarytable.h"
#include "game/tree/ClickProcessUI.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

// The expected values fit (360 - z + offset) / 45, rounded up and wrapped at 8. For z 300 that is
// 60 / 45 = 1.33, so sector 2; for z 100 with offset -400 it is -140 / 45 = -3.11, rounded up to
// -3 and wrapped to 5. The pair 45 and 44.9 pins the edge: exactly 45 still belongs to sector 7,
// and anything just below it to sector 0.
TEST(RotarytableStop, SectorUnderThePointer) {
    struct Case {
        double z;
        double offset;
        int sector;
    };
    for (Case c : {Case{0, 0, 0}, Case{300, 0, 2}, Case{359.9, 0, 1}, Case{45, 0, 7}, Case{44.9, 0, 0},
                   // The shipped wheel centres sector 0 under the pointer.
                   Case{0, -22.5, 0}, Case{10, -22.5, 0}, Case{340, -22.5, 0}, Case{30, -22.5, 7}, Case{315, -22.5, 1},
                   // Far negative offsets still give a sector of the wheel.
                   Case{0, -400, 0}, Case{100, -400, 5}}) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " offset " << c.offset);
        EXPECT_EQ(Rotarytable::StopSector(c.z, c.offset, 45, 8), c.sector);
    }
}

// The booted game with the wheel opened by a returning player.
class LuckyWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Player().guideState = GuideState::complete;
        game.Root().isOpen = true;
    }
    // Kept out of SetUp so that a test can change the player record before the window reads it, as
    // the gift box test does.
    void Open() {
        UIManager::Instance().OpenWindow<LuckyRotaryTableWindow>({}, false, true);
        game.Frames(3);
        window = UIManager::Instance().FindWindow<LuckyRotaryTableWindow>();
        ASSERT_TRUE(window);
        wheel = window->rotarytable.Get();
        ASSERT_TRUE(wheel);
    }
    double Price() { return ConfigManager::gameConfig().prizeExchange.rotarytableNeedMoney; }
    void Spin() { game.Click("LuckyRotaryTableWindow//btn_spin"); }
    // The cap of 2000 frames turns a wheel that does not stop into a failure instead of a hang; at
    // 1/60 it allows about 33 seconds. The assert leaves only this helper, so the calling test
    // goes on after a failure.
    void UntilStopped(double dt = 1.0 / 60) {
        for (int i = 0; i < 2000 && wheel->isPlaying; ++i) game.Frames(1, dt);
        ASSERT_FALSE(wheel->isPlaying);
    }
    float Rotation() { return game.Find("LuckyRotaryTableWindow//table")->GetTransform().LocalRotation(); }
    // The sum of the three fragment counters, so a test need not know which kind an award raises.
    int Pieces() {
        const auto& a = game.Player().exchangeAwardsData;
        return a.IpNum + a.psNum + a.SwNum;
    }
    bool Lit(int box) { return game.Active("LuckyRotaryTableWindow//gift" + std::to_string(box) + "/giftEffect"); }

    testsupport::GameWorld game;
    LuckyRotaryTableWindow* window = nullptr;
    Rotarytable* wheel = nullptr;
};

// The price is compared in cents, as the money texts show it.
TEST_F(LuckyWheelTest, ASpinCostsThePriceTimesTheMultiplierOnce) {
    Open();
    game.Click("LuckyRotaryTableWindow//btnBeishu1");
    EXPECT_EQ(window->beihshu, 2);
    EXPECT_TRUE(game.Active("LuckyRotaryTableWindow//btnBeishu2"));
    const double cost = 2 * Price();
    EXPECT_EQ(game.TextOf("LuckyRotaryTableWindow//needMoney"), KestinCommon::NumberUtils::ToDollar(cost));

    // One cent under the price must be refused with the balance untouched.
    game.Player().money = cost - 0.01;
    Spin();
    EXPECT_FALSE(wheel->isPlaying) << "a cent short";
    EXPECT_DOUBLE_EQ(game.Player().money, cost - 0.01);

    // Cash made of small awards that reads as the price is enough.
    double cash = 0;
    // Adding 0.1 over and over gathers rounding error, so the sum differs from the price in its
    // last bits although both read the same as money. The ASSERT_NE below makes sure that
    // difference is really there; without it the case would prove nothing.
    for (int i = 0; i < static_cast<int>(cost * 10); ++i) cash += 0.1;
    ASSERT_NE(cash, cost);
    game.Player().money = cash;
    Spin();
    EXPECT_TRUE(wheel->isPlaying);
    EXPECT_EQ(game.Player().exchangeAwardsData.processNum_Rotarytable, 1);
    // The rounding error may survive the payment, hence the tolerance instead of an exact zero.
    EXPECT_NEAR(game.Player().money, 0, 1e-6);
    Spin();
    EXPECT_EQ(game.Player().exchangeAwardsData.processNum_Rotarytable, 1) << "one spin at a time";
    game.Click("LuckyRotaryTableWindow//btnBeishu2");
    EXPECT_EQ(window->beihshu, 2) << "the multiplier holds while the wheel turns";
    window->FinishWindow();
    game.Frames(2);
    EXPECT_TRUE(UIManager::Instance().FindWindow<LuckyRotaryTableWindow>()) << "no closing while it turns";
    UntilStopped();
}

// Whatever the frame rate, a spin at a given speed stops on the sector the
// odds were computed from, and pays that sector's award.
TEST_F(LuckyWheelTest, ASpinStopsWhereItsSpeedSaysAndPaysThatSector) {
    Open();
    // The cases run on one window without a reset, so each spin starts from the angle where the
    // last one stopped. That is why the start angle is read anew in every pass.
    for (double dt : {1.0 / 60, 1.0 / 23}) {
        for (int speed : {1000, 1057, 1199}) {
            SCOPED_TRACE(testing::Message() << "dt " << dt << " speed " << speed);
            game.Player().money = Price();
            const double from = Rotation();
            // The prediction is made before the click, while the start angle is still known. The
            // turn is subtracted, and the double fmod brings the result into 0 to 360 even when it
            // is negative: a start of 10 and a turn of 400 give -390, then -30, then 330.
            const int expected =
                Rotarytable::StopSector(std::fmod(std::fmod(from - wheel->TurnFor(speed), 360) + 360, 360),
                                        wheel->offset, wheel->angle, wheel->count);
            Spin();
            ASSERT_TRUE(wheel->isPlaying);
            // Forces the speed the prediction was made with; any other value would turn the wheel
            // by a different amount and make the comparison below meaningless.
            wheel->randomVal = static_cast<float>(speed);
            const int pieces = Pieces();
            UntilStopped(dt);
            EXPECT_EQ(Rotarytable::StopSector(Rotation(), wheel->offset, wheel->angle, wheel->count), expected);
            EXPECT_GE(Rotation(), 0);
            EXPECT_LT(Rotation(), 360) << "kept within one turn";
            // AwardsID translates the sector into an award id; the two numbers are not
            // interchangeable.
            const int award = window->AwardsID[static_cast<std::size_t>(expected)];
            // The player held exactly the price and the spin took it, so the whole balance is the
            // winnings.
            const double cashWon = game.Player().money;
            const int piecesWon = Pieces() - pieces;
            switch (award) {
            case 0: EXPECT_DOUBLE_EQ(cashWon, 200); break;
            case 4: EXPECT_DOUBLE_EQ(cashWon, 2000); break;
            case 5: EXPECT_EQ(piecesWon, 10); break;
            default: EXPECT_EQ(piecesWon, 1); break;
            }
        }
    }
}

// The two big prizes are paid as what they stand for, times the multiplier.
TEST_F(LuckyWheelTest, TheBigPrizesPayCashAndFragments) {
    Open();
    struct Case {
        int id;
        float multiplier;
        double cash;
        int pieces;
    };
    // Calls the payout directly, without a spin, so each id and multiplier can be chosen. Balances
    // are compared as differences because the cases add up on one record: id 4 at x2 adds 2 * 2000
    // = 4000, id 5 at x2 adds 2 * 10 = 20 fragments.
    for (Case c : {Case{4, 2, 4000, 0}, Case{5, 1, 0, 10}, Case{5, 2, 0, 20}, Case{0, 2, 400, 0}, Case{1, 2, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " x" << c.multiplier);
        window->beihshu = c.multiplier;
        const double cash = game.Player().money;
        const int pieces = Pieces();
        window->RoundEndCB(c.id);
        EXPECT_DOUBLE_EQ(game.Player().money - cash, c.cash);
        EXPECT_EQ(Pieces() - pieces, c.pieces);
    }
    // An id outside the known awards must end in a logged error.
    window->RoundEndCB(9);
    EXPECT_TRUE(game.world.Logged("award id 9 pays nothing", engine::LogKind::Error));
}

// The boxes follow the number of spins made: five light the first, ten are needed for the second.
// Opening the window must also lengthen a short list from an old record to four entries, as each
// box has its own flag there.
TEST_F(LuckyWheelTest, GiftBoxesOpenOnlyOnceTheirStageIsReached) {
    game.Player().exchangeAwardsData.giftBox = {0, 0}; // an old record's short list
    Open();
    ASSERT_EQ(game.Player().exchangeAwardsData.giftBox.size(), 4u);
    for (int i = 0; i < 5; ++i) {
        // Each spin uses up the price, so the balance is refilled before every one.
        game.Player().money = Price();
        Spin();
        UntilStopped();
    }
    EXPECT_TRUE(Lit(0)) << "the fifth spin lights the first box";
    EXPECT_FALSE(Lit(1));
    game.Click("LuckyRotaryTableWindow//gift1");
    EXPECT_EQ(game.Player().exchangeAwardsData.giftBox[1], 0) << "its ten spins are not made";
    game.Click("LuckyRotaryTableWindow//gift0");
    EXPECT_EQ(game.Player().exchangeAwardsData.giftBox[0], 1);
    EXPECT_FALSE(Lit(0));

    // All four open: the bar and the boxes start over, highlights included.
    game.Player().exchangeAwardsData.processNum_Rotarytable = 20;
    // The spin count was written straight into the record, so the bar has to be set to 20 of 20 by
    // hand before the boxes accept a click.
    window->clickProcessUI->Init(20, 20, 4, {}, false);
    // Box 0 was opened above, so these three complete the set and trigger the restart.
    for (int box : {1, 2, 3}) game.Click("LuckyRotaryTableWindow//gift" + std::to_string(box));
    EXPECT_EQ(game.Player().exchangeAwardsData.processNum_Rotarytable, 0);
    EXPECT_EQ(game.Player().exchangeAwardsData.giftBox, (std::vector<int>{0, 0, 0, 0}));
    for (int box = 0; box < 4; ++box) EXPECT_FALSE(Lit(box)) << box;
}

// The odds come from the shipped curve and sectors and are what the window shows.
TEST_F(LuckyWheelTest, TheWindowShowsTheOddsOfTheNextSpin) {
    Open();
    const auto& keys = wheel->animationCurve.Keys();
    ASSERT_FALSE(keys.empty());
    // The last key must lie within the spin time and have the value zero; otherwise the wheel
    // would be cut off while still turning.
    EXPECT_LE(keys.back().time, wheel->animTime);
    EXPECT_EQ(keys.back().value, 0) << "at rest when the spin stops";
    double total = 0;
    for (double share : wheel->SectorShares()) {
        // The shipped curve turns the 200 speeds over exactly one turn: each sector an eighth.
        EXPECT_DOUBLE_EQ(share, 1.0 / 8);
        total += share;
    }
    EXPECT_NEAR(total, 1, 1e-12);
    game.Click("LuckyRotaryTableWindow//btn_odds");
    const std::string shown = game.TextOf("LuckyRotaryTableWindow//txt_odds");
    EXPECT_EQ(shown, PrizeOdds::Text("Chances of the next spin", window->NextSpinOdds()));
    // With eight equal sectors, 37.5% means that three of them pay $200, and 12.5% that a single
    // one pays $2000.
    EXPECT_NE(shown.find("$200: 37.5%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("$2000: 12.5%"), std::string::npos) << shown;
}

} // namespace
