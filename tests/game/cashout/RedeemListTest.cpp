#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CashOutWorld.h"
#include "engine/core/Clock.h"
#include "game/cashout/CardUIItem.h"
#include "game/cashout/ConfirmUI.h"
#include "game/common/utils/NumberUtils.h"

namespace cashouttest {
namespace {

using engine::Clock;
using RedeemListTest = CashOutWorld;

constexpr const char* views[] = {"stateNone", "stateFailed", "stateProcessing", "stateVerifying", "stateInReview"};

// The one state view an item shows.
std::string ShownView(testsupport::GameWorld& game, const std::string& item) {
    // Names of all active views are joined, so two views shown at once give a text such as
    // "stateNonestateFailed", which matches no expected name, and an item without a view gives an
    // empty one.
    std::string shown;
    for (const char* view : views)
        if (game.Active(item + "/" + view)) shown += view;
    return shown;
}

// The record's state as saved in the player file.
int SavedState(testsupport::GameWorld& game, std::size_t index) {
    // Read back from the stored file, so a change made only in memory does not count.
    auto saved = nlohmann::json::parse(game.world.data.Read("PlayerData.json"));
    return saved["exchangeCardData"][index]["state"].get<int>();
}

// The index is the distance from the start of the player's list, so the card must be a reference
// into that list. A copy would give a meaningless number.
std::size_t IndexOf(testsupport::GameWorld& game, const ExchangeCardData& card) {
    return static_cast<std::size_t>(&card - game.Player().exchangeCardData.data());
}

TEST_F(RedeemListTest, ShowsStartedAndFinishedCardsFirstAndKeepsAmountOrderAmongEquals) {
    // By amount alone the list would begin with $1000. The three cards in a stage move ahead of
    // it, and within both groups the smaller amount stays first.
    Put(Card(CardsType::visa, 1500), CardsExchangeState::InReview, 1);
    Put(Card(CardsType::visa, 2000), CardsExchangeState::Processing, 0);
    Put(Card(CardsType::visa, 2500), CardsExchangeState::Processing, 0);
    ASSERT_TRUE(Open());
    Choose("visa");
    const struct {
        const char* money;
        const char* view;
    } expected[] = {{"$1500", "stateInReview"},
                    {"$2000", "stateProcessing"},
                    {"$2500", "stateProcessing"},
                    {"$1000", "stateNone"},
                    {"$3000", "stateNone"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game.TextOf(Item(i) + "/money"), expected[i].money);
        EXPECT_EQ(ShownView(game, Item(i)), expected[i].view);
    }
    // A started card's redeem does nothing, even when called without its button.
    game.Find(Item(1))->GetComponent<CardUIItem>()->RedeemClick();
    EXPECT_FALSE(Shows("CashOutWindow//confirmUI"));
    EXPECT_TRUE(Shows("CashOutWindow//redeemUI"));
}

// The time left is the length of the stage minus hoursAgo: one day begun 22 hours ago leaves
// 02:00:00, begun 23.5 hours ago 00:30:00. The bar is done divided by needed, so 3 of 5 fills 0.6.
struct StageCase {
    const char* name;
    CardsExchangeState state;
    int needed, done, days;
    double hoursAgo;
    const char* progress;
    float fill;
    const char* timeLeft;
};

// GoogleTest finds this by the type's namespace and prints the name of the case on a failure
// instead of its raw bytes.
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.name; }

class StageView : public CashOutWorld, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageView, ShowsTheVideosNeededTheProgressAndTheTimeLeft) {
    const StageCase& c = GetParam();
    ExchangeCardData& card = Card(CardsType::amazon, 1000);
    Put(card, c.state, c.hoursAgo);
    // The two stages keep their numbers in separate fields of the record. The flag picks which set
    // is filled here and which texts are read below.
    bool processing = c.state == CardsExchangeState::Processing;
    (processing ? card.adNumProcess : card.adNumVerifying) = c.needed;
    (processing ? card.currAdNumProcess : card.currAdNumVerifying) = c.done;
    (processing ? card.day1 : card.day2) = c.days;
    ASSERT_TRUE(Open());
    Choose("amazon");

    std::string view = Item(0) + (processing ? "/stateProcessing/" : "/stateVerifying/");
    std::string prefix = processing ? "Processing" : "Verifying";
    ASSERT_EQ(ShownView(game, Item(0)), "state" + prefix);
    EXPECT_EQ(game.TextOf(view + prefix + "_adnum"), "Watch " + std::to_string(c.needed) + " videos to move on");
    EXPECT_EQ(game.TextOf(view + "bar/" + prefix + "_jindu"), c.progress);
    EXPECT_FLOAT_EQ(game.Get<engine::Image>(view + "bar/" + prefix + "_img")->FillAmount(), c.fill);
    EXPECT_EQ(game.TextOf(view + prefix + "_Time"), c.timeLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageView,
    ::testing::Values(StageCase{"Processing", CardsExchangeState::Processing, 5, 3, 1, 22, "3/5", 0.6f, "02:00:00"},
                      StageCase{"Verifying", CardsExchangeState::Verifying, 4, 1, 1, 23.5, "1/4", 0.25f, "00:30:00"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct OverCase {
    const char* name;
    CardsExchangeState state;
    double hoursAgo;
    int processVideos, verifyVideos;
    const char* view;
    // Verifying: what its countdown shows, counted from the end of processing.
    const char* timeLeft;
};

void PrintTo(const OverCase& c, std::ostream* out) { *out << c.name; }

class StageOver : public CashOutWorld, public ::testing::WithParamInterface<OverCase> {};

// The shipped tuning: processing 3 days and 20 videos, verifying 10 days
// and 80 videos for the first amount.
TEST_P(StageOver, MovesOnWhenTheListIsShown) {
    const OverCase& c = GetParam();
    ExchangeCardData& card = Card(CardsType::gp, 1000);
    Put(card, c.state, c.hoursAgo);
    card.currAdNumProcess = c.processVideos;
    card.currAdNumVerifying = c.verifyVideos;
    // Worked out before the window opens, because moving on to verifying overwrites the record's
    // tick.
    std::int64_t processingEnds = card.tick + 3 * Clock::TicksPerDay;
    ASSERT_TRUE(Open());
    Choose("gp");

    EXPECT_EQ(ShownView(game, Item(0)), c.view);
    if (card.state == CardsExchangeState::Verifying) {
        // Verifying counts from the planned end of processing, not from the moment the list was
        // opened. A card that was already verifying has no such end to compare with.
        if (c.state == CardsExchangeState::Processing) {
            EXPECT_EQ(card.tick, processingEnds);
        }
        EXPECT_EQ(game.TextOf(Item(0) + "/stateVerifying/Verifying_Time"), c.timeLeft);
    }
}

// Processing takes 72 hours and verifying 240. At 73 hours, one hour of verifying is gone and 239
// remain; with the videos done at 24 hours, the 48 left over are added to the 240, giving 288. 14
// days are 336 hours, past both stages together (312), so the count of verifying videos decides:
// 80 goes to review, 0 fails, and 79 is not enough either.
INSTANTIATE_TEST_SUITE_P(
    Ends, StageOver,
    ::testing::Values(
        // Out of time with no videos: verifying starts where processing ended.
        OverCase{"ProcessingTimeUp", CardsExchangeState::Processing, 73, 0, 0, "stateVerifying", "239:00:00"},
        // Videos done a day in: verifying still ends 13 days after the redemption.
        OverCase{"ProcessingVideosDone", CardsExchangeState::Processing, 24, 20, 0, "stateVerifying", "288:00:00"},
        // Both stages over while the game was closed: two steps at once.
        OverCase{"BothStagesOverFailed", CardsExchangeState::Processing, 14 * 24, 0, 0, "stateFailed", ""},
        OverCase{"BothStagesOverReviewed", CardsExchangeState::Processing, 14 * 24, 0, 80, "stateInReview", ""},
        OverCase{"VerifyingVideosDone", CardsExchangeState::Verifying, 1, 20, 80, "stateInReview", ""},
        OverCase{"VerifyingTimeUpShort", CardsExchangeState::Verifying, 241, 20, 79, "stateFailed", ""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RedeemListTest, AShownCountdownReachingZeroMovesTheRecordOn) {
    ExchangeCardData& card = Card(CardsType::ps, 2000);
    // 72 hours is the whole of processing, so the card would be due right now. The shift of its
    // tick below leaves two seconds on the countdown.
    Put(card, CardsExchangeState::Processing, 72);
    card.tick += 2 * Clock::TicksPerSecond; // two seconds of processing left
    ASSERT_TRUE(Open());
    Choose("ps");
    ASSERT_EQ(game.TextOf(Item(0) + "/money"), "$2000") << "the started card comes first";
    ASSERT_EQ(ShownView(game, Item(0)), "stateProcessing");
    EXPECT_EQ(game.TextOf(Item(0) + "/stateProcessing/Processing_Time"), "00:00:02");

    // Three seconds carry the clock past the end while the list stays open. One frame must be
    // enough to change the record, the view and the saved file.
    Clock::Advance(3);
    game.Frames(1);
    EXPECT_EQ(card.state, CardsExchangeState::Verifying);
    EXPECT_EQ(ShownView(game, Item(0)), "stateVerifying");
    EXPECT_EQ(SavedState(game, IndexOf(game, card)), static_cast<int>(CardsExchangeState::Verifying));
}

TEST_F(RedeemListTest, AnItemBoundToAnotherRecordNeverEndsThatRecordsStage) {
    // Ends in five seconds; shown first, then the item moves on to other records.
    ExchangeCardData& soon = Card(CardsType::paypal, 1000);
    Put(soon, CardsExchangeState::Processing, 72);
    soon.tick += 5 * Clock::TicksPerSecond;
    ExchangeCardData& later = Card(CardsType::mastercard, 1000);
    Put(later, CardsExchangeState::Processing, 1);
    // A copy, not a reference, so it keeps the tick as it was before the window opened.
    const ExchangeCardData before = later;
    ASSERT_TRUE(Open());
    Choose("paypal");
    ASSERT_EQ(ShownView(game, Item(0)), "stateProcessing");
    game.Click("CashOutWindow//redeemUI/btn_back");
    Choose("visa"); // item 0 shows an open card now
    ASSERT_EQ(ShownView(game, Item(0)), "stateNone");

    // The end of the first card, five seconds away, passes while the same item shows another one.
    // A countdown left over from the first binding would now push the wrong record to its next
    // stage.
    Clock::Advance(10); // the first card's end has passed
    game.Frames(2);
    game.Click("CashOutWindow//redeemUI/btn_back");
    Choose("mastercard");
    game.Frames(2);
    EXPECT_EQ(later.state, CardsExchangeState::Processing);
    EXPECT_EQ(later.tick, before.tick);
    EXPECT_EQ(ShownView(game, Item(0)), "stateProcessing");
    // One of 72 hours had gone at the start, and ten more seconds have passed since: 71:00:00 less
    // 10 seconds.
    EXPECT_EQ(game.TextOf(Item(0) + "/stateProcessing/Processing_Time"), "70:59:50");
}

TEST_F(RedeemListTest, ItemsBeyondAShortCatalogueAreHidden) {
    auto& cards = game.Player().exchangeCardData;
    auto beyond2000 = [](const ExchangeCardData& c) { return c.AwardsNum > 2000; };
    // Removes the $2500 and $3000 cards of every kind, which leaves three records for five items.
    // Erasing shifts the records, so references taken from the list earlier would no longer be
    // valid.
    cards.erase(std::remove_if(cards.begin(), cards.end(), beyond2000), cards.end());
    ASSERT_TRUE(Open());
    for (const char* kind : {"visa", "xbox"}) {
        SCOPED_TRACE(kind);
        Choose(kind);
        EXPECT_EQ(game.TextOf(Item(2) + "/money"), "$2000");
        EXPECT_TRUE(Shows(Item(2)));
        EXPECT_FALSE(Shows(Item(3)));
        EXPECT_FALSE(Shows(Item(4)));
        // The hidden item is still found in the scene. Its data must be null, so that it holds on
        // to no record that it does not show.
        engine::SceneObject* fifth = game.Find(Item(4));
        ASSERT_NE(fifth, nullptr);
        auto* fifthItem = fifth->GetComponent<CardUIItem>();
        ASSERT_NE(fifthItem, nullptr);
        EXPECT_EQ(fifthItem->data, nullptr);
        game.Click("CashOutWindow//redeemUI/btn_back");
    }
}

struct MissingCase {
    const char* name;
    double cash;
    const char* info[5]; // under each open card, $1000 to $3000
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class RedeemMissing : public CashOutWorld, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(RedeemMissing, EachOpenCardSaysWhatIsStillMissing) {
    const MissingCase& c = GetParam();
    game.Player().money = c.cash;
    ASSERT_TRUE(Open());
    Choose("paypal");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ShownView(game, Item(i)), "stateNone");
        EXPECT_EQ(game.TextOf(Item(i) + "/stateNone/info"), c.info[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cash, RedeemMissing,
    ::testing::Values(
        MissingCase{
            "Nothing",
            0,
            {"$1000 more to go", "$1500 more to go", "$2000 more to go", "$2500 more to go", "$3000 more to go"}},
        MissingCase{
            "EighteenDollars",
            18,
            {"$982 more to go", "$1482 more to go", "$1982 more to go", "$2482 more to go", "$2982 more to go"}},
        MissingCase{"WithCents",
                    981.63,
                    {"$18.37 more to go", "$518.37 more to go", "$1018.37 more to go", "$1518.37 more to go",
                     "$2018.37 more to go"}},
        MissingCase{"ExactlyTheSecond",
                    1500,
                    {"Ready to redeem", "Ready to redeem", "$500 more to go", "$1000 more to go", "$1500 more to go"}},
        MissingCase{"AllWithinReach",
                    3000.5,
                    {"Ready to redeem", "Ready to redeem", "Ready to redeem", "Ready to redeem", "Ready to redeem"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RedeemListTest, TheMissingCashFollowsTheBalanceWhenTheListIsShownAgain) {
    game.Player().money = 18;
    ASSERT_TRUE(Open());
    Choose("visa");
    EXPECT_EQ(game.TextOf(Item(0) + "/stateNone/info"), "$982 more to go");

    game.Root().AddMoney(982);
    game.Click("CashOutWindow//redeemUI/btn_back");
    Choose("visa");
    EXPECT_EQ(game.TextOf(Item(0) + "/stateNone/info"), "Ready to redeem");
    EXPECT_EQ(game.TextOf(Item(1) + "/stateNone/info"), "$500 more to go");

    // Another kind shown in the same items, after cash is spent.
    game.Root().AddMoney(-0.01);
    game.Click("CashOutWindow//redeemUI/btn_back");
    Choose("amazon");
    EXPECT_EQ(game.TextOf(Item(0) + "/stateNone/info"), "$0.01 more to go");
    EXPECT_EQ(game.TextOf(Item(1) + "/stateNone/info"), "$500.01 more to go");

    // The press still only compares: the tip, and nothing opens.
    Redeem(0);
    EXPECT_TRUE(TipShows(8));
    EXPECT_FALSE(Shows("CashOutWindow//confirmUI"));
    EXPECT_EQ(ShownView(game, Item(0)), "stateNone");
}

struct CashCase {
    const char* name;
    double cash;
    bool opens;
    const char* info; // under the $1500 card
};

// Cash built from many small awards, a few billionths under 1500, that the
// money bar shows as $1500.00.
double SmallAwardsTo1500() {
    // 0.3 has no exact binary form, and the rounding errors of 5000 additions leave the sum
    // slightly below 1500.
    double cash = 0;
    for (int i = 0; i < 5000; ++i) cash += 0.3;
    return cash;
}

void PrintTo(const CashCase& c, std::ostream* out) { *out << c.name; }

class RedeemCash : public CashOutWorld, public ::testing::WithParamInterface<CashCase> {};

TEST_P(RedeemCash, ComparesTheCashInCentsAsShown) {
    game.Player().money = GetParam().cash;
    ASSERT_TRUE(Open());
    Choose("steam");
    ASSERT_EQ(game.TextOf(Item(1) + "/money"), "$1500");
    EXPECT_EQ(game.TextOf(Item(1) + "/stateNone/info"), GetParam().info) << "the line agrees with the press";
    Redeem(1);
    EXPECT_EQ(Shows("CashOutWindow//confirmUI"), GetParam().opens);
    EXPECT_EQ(TipShows(8), !GetParam().opens);
    EXPECT_EQ(game.Player().money, GetParam().cash) << "redeem only compares";
    if (!GetParam().opens) {
        game.Seconds(2.6);
        EXPECT_FALSE(TipShows(8)) << "text 8 stays 2.5 s";
    }
}

INSTANTIATE_TEST_SUITE_P(Cash, RedeemCash,
                         ::testing::Values(CashCase{"OneCentShort", 1499.99, false, "$0.01 more to go"},
                                           CashCase{"SmallAwardsReading1500", SmallAwardsTo1500(), true,
                                                    "Ready to redeem"},
                                           CashCase{"Exactly", 1500, true, "Ready to redeem"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Guards the case above: if the sum came out at 1500 or more, that case would pass without testing
// the rounding.
TEST(RedeemCashPrecondition, SmallAwardsFallShortOf1500YetRead1500) {
    double cash = SmallAwardsTo1500();
    EXPECT_LT(cash, 1500.0);
    EXPECT_EQ(KestinCommon::NumberUtils::ToDollar(cash), "$1500.00");
}

} // namespace
} // namespace cashouttest
