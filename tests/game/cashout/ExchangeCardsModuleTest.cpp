/*
 * Checks how card exchange records are created, counted, timed and looked up, with the module
 * working in place on a PlayerData the fixture owns. SetUp's Init fills the record list, Start
 * puts one record into Processing at the current local time, and the timing tests then move the
 * clock or the record's tick before calling the module. Results are read back from the same
 * records, so a reference taken before a call shows what the call changed.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/cashout/rules/ExchangeCardsModule.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"

using engine::Clock;

#include "support/ClockGuard.h"

namespace {

constexpr std::int64_t hour = 3600 * Clock::TicksPerSecond;

class ExchangeCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.ExchangeNum = {1000, 1500, 2000};
        config.adNum1 = 5;
        config.adDay1 = 3;
        config.adNum2 = 10;
        config.adDay2 = 4;
        // Three amounts times nine card types give the 27 records that the tests index directly,
        // so this must run before Start.
        module.Init({&data, static_cast<const CardExchange*>(&config)});
    }
    // As a member, the guard sets the clock before SetUp runs. UTC has no daylight shifts, so a
    // day of local ticks is 24 hours.
    testsupport::ClockGuard guard{"UTC", Clock::UnixEpochTicks + 1'700'000'000LL * Clock::TicksPerSecond};

    // Starts a record as the confirmation panel does.
    ExchangeCardData& Start(std::size_t index) {
        // The reference stays valid only while the vector does not grow; at() throws if Init has
        // not created the record.
        ExchangeCardData& card = data.exchangeCardData.at(index);
        card.state = CardsExchangeState::Processing;
        card.tick = Clock::LocalTicks();
        card.email = "player@example.com";
        return card;
    }

    PlayerData data;
    CardExchange config;
    ExchangeCardsModule module;
};

TEST_F(ExchangeCardsTest, CreatesOneRecordPerAmountAndKindOnce) {
    ASSERT_EQ(data.exchangeCardData.size(), 27u);
    for (std::size_t i = 0; i < 27; ++i) {
        const auto& card = data.exchangeCardData[i];
        EXPECT_EQ(static_cast<int>(card.type), static_cast<int>(i % 9) + 1);
        EXPECT_EQ(card.AwardsNum, config.ExchangeNum[i / 9]);
        // The required count grows by 50 per amount from adNum2: 10, 60, then 110.
        EXPECT_EQ(card.adNumVerifying, 10 + 50 * static_cast<int>(i / 9));
        EXPECT_EQ(card.state, CardsExchangeState::none);
        EXPECT_EQ(card.tick, 0);
        EXPECT_EQ(card.day1, 3);
        EXPECT_EQ(card.adNumProcess, 5);
    }
    // Later configuration changes do not reach existing records.
    config.ExchangeNum = {5};
    // A second module on the same PlayerData must neither rebuild nor append: one amount would
    // otherwise give 9 or 36 records.
    ExchangeCardsModule again;
    again.Init({&data, static_cast<const CardExchange*>(&config)});
    EXPECT_EQ(data.exchangeCardData.size(), 27u);
}

TEST_F(ExchangeCardsTest, AdvertisementsCountOnlyInTimedStages) {
    Start(0);
    ExchangeCardData& verifying = Start(10);
    verifying.state = CardsExchangeState::Verifying;
    // InReview has no advertisement counter of its own, so record 20 must stay at zero, as must
    // the unstarted record 1.
    data.exchangeCardData[20].state = CardsExchangeState::InReview;
    module.AddAdNum(1);
    EXPECT_EQ(data.exchangeCardData[0].currAdNumProcess, 1);
    EXPECT_EQ(data.exchangeCardData[10].currAdNumVerifying, 1);
    EXPECT_EQ(data.exchangeCardData[10].currAdNumProcess, 0);
    EXPECT_EQ(data.exchangeCardData[20].currAdNumVerifying, 0);
    EXPECT_EQ(data.exchangeCardData[1].currAdNumProcess, 0);
}

TEST_F(ExchangeCardsTest, ProcessingRunsOutIntoVerifyingAndEndsAfterBothStages) {
    ExchangeCardData& card = Start(0);
    const std::int64_t redeemed = card.tick;
    // The extra second puts the time clearly past the three-day period. Verifying is then dated
    // from day 3, not from the moment of evaluation, so four more days end it at day 7.
    Clock::Advance(3 * 86400 + 1);
    module.UpdateDataState();
    EXPECT_EQ(card.state, CardsExchangeState::Verifying) << "processing never fails";
    EXPECT_EQ(card.tick, redeemed + 3 * Clock::TicksPerDay) << "verifying starts where processing ended";
    Clock::Advance(4 * 86400);
    module.UpdateDataState();
    EXPECT_EQ(card.state, CardsExchangeState::Failed);
}

TEST_F(ExchangeCardsTest, EarlyProcessingAdvertisementsKeepTheEndDate) {
    ExchangeCardData& card = Start(0);
    const std::int64_t redeemed = card.tick;
    Clock::Advance(86400);
    card.currAdNumProcess = 5;
    module.UpdateDataState();
    EXPECT_EQ(card.state, CardsExchangeState::Verifying);
    // Only one day has passed, so the tick lies ahead of the clock: finishing the advertisements
    // early does not shorten the whole exchange.
    EXPECT_EQ(card.tick, redeemed + 3 * Clock::TicksPerDay) << "two days in the future";
}

TEST_F(ExchangeCardsTest, VerifyingEndsInReviewOrFailed) {
    ExchangeCardData& early = Start(1);
    early.state = CardsExchangeState::Verifying;
    early.currAdNumVerifying = early.adNumVerifying;
    ExchangeCardData& shortOne = Start(2);
    shortOne.state = CardsExchangeState::Verifying;
    // Nine of the ten needed: one short keeps the record waiting until the four days are over,
    // then fails it.
    shortOne.currAdNumVerifying = shortOne.adNumVerifying - 1;
    module.UpdateDataState();
    EXPECT_EQ(early.state, CardsExchangeState::InReview) << "enough before the end moves at once";
    EXPECT_EQ(shortOne.state, CardsExchangeState::Verifying);
    Clock::Advance(4 * 86400);
    module.UpdateDataState();
    EXPECT_EQ(shortOne.state, CardsExchangeState::Failed);
}

TEST_F(ExchangeCardsTest, OneStepPerEvaluation) {
    ExchangeCardData& card = Start(0);
    // The first call dates Verifying from day 3, which leaves 27 days elapsed against a limit of
    // 4, yet the failure waits for the second call.
    Clock::Advance(30 * 86400); // both periods passed while the game was closed
    module.UpdateDataState();
    EXPECT_EQ(card.state, CardsExchangeState::Verifying);
    module.UpdateDataState();
    EXPECT_EQ(card.state, CardsExchangeState::Failed);
}

TEST_F(ExchangeCardsTest, AddDayShiftsOnlyTimedStages) {
    ExchangeCardData& card = Start(0);
    // 47 of the 72 hours have passed. AddDay(1) moves the tick back 24 hours, making it 71 passed
    // and one left.
    card.tick -= (2 * 24 - 1) * hour; // one day and one hour left
    data.exchangeCardData[5].state = CardsExchangeState::InReview;
    data.exchangeCardData[5].tick = 42;
    module.AddDay(1);
    EXPECT_EQ(card.tick, Clock::LocalTicks() - (3 * 24 - 1) * hour) << "one hour left";
    EXPECT_EQ(data.exchangeCardData[5].tick, 42);
    EXPECT_EQ(data.exchangeCardData[1].tick, 0);
}

TEST_F(ExchangeCardsTest, QueriesFilterInStoredOrderAndShareTheRecords) {
    // Index 12 is the second amount, 1500, with type value 12 % 9 + 1 = 4. It leaves eight of the
    // nine 1500 records open.
    Start(9 + 3); // 1500, mastercard
    auto open1500 = module.GetCards(1500.0, CardsExchangeState::none);
    EXPECT_EQ(open1500.size(), 8u);
    // The amount is matched with its fraction; cutting it to 1500 would find eight records.
    EXPECT_TRUE(module.GetCards(1500.5, CardsExchangeState::none).empty());
    auto visa = module.GetCards(CardsType::visa);
    ASSERT_EQ(visa.size(), 3u);
    EXPECT_EQ(visa[0]->AwardsNum, 1000);
    EXPECT_EQ(visa[2]->AwardsNum, 2000);
    auto processing = module.GetCards(CardsType::amazon, CardsExchangeState::Processing);
    ASSERT_EQ(processing.size(), 1u);
    // The query returns pointers into the player's records, so a write through one changes the
    // stored data.
    processing[0]->email = "changed";
    EXPECT_EQ(data.exchangeCardData[12].email, "changed");
}

// An Init without amounts leaves the list empty, and that does not block a later one: with one
// amount set, it creates nine records, one per type.
TEST(ExchangeCardsEmpty, NoAmountsNoRecordsUntilConfigured) {
    PlayerData data;
    CardExchange config;
    ExchangeCardsModule module;
    module.Init({&data, static_cast<const CardExchange*>(&config)});
    EXPECT_TRUE(data.exchangeCardData.empty());
    EXPECT_TRUE(module.GetCards(CardsType::paypal).empty());
    config.ExchangeNum = {10};
    module.Init({&data, static_cast<const CardExchange*>(&config)});
    EXPECT_EQ(data.exchangeCardData.size(), 9u);
}

} // namespace
