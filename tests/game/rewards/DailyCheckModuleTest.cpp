/*
 * The check-in rules are tested on a clock that the tests move themselves. The record and the
 * reward list belong to the fixture, while the module is replaced at every Restart, so only what
 * the record holds survives a start-up. A check-in falls due 24 hours after the last one, whatever
 * the calendar says. A finished cycle or a gap of two days sets the count back to 0, but only at a
 * start-up or through ApplyCycleReset. Every test calls Restart before it uses the module.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"
#include "game/rewards/rules/DailyCheckModule.h"

using engine::Clock;

#include "support/ClockGuard.h"

namespace {

class DailyCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Day n pays n, from 1 to 7, so an amount tells which day was picked: configs[2].money is
        // 3.
        configs.resize(7);
        for (int i = 0; i < 7; ++i) configs[i].money = 1.0 + i;
    }
    // A fixed start in UTC gives the same results whatever the machine's own clock and zone.
    testsupport::ClockGuard guard{"UTC", Clock::UnixEpochTicks + 1'700'000'000LL * Clock::TicksPerSecond};

    // A start-up: a fresh module over the same record.
    void Restart() {
        module = DailyCheckModule();
        module.Init({&data, static_cast<const std::vector<DailyCheckConfig>*>(&configs)});
    }
    static void Hours(double h) { Clock::Advance(h * 3600); }

    PlayerData data;
    std::vector<DailyCheckConfig> configs;
    DailyCheckModule module;
};

TEST_F(DailyCheckTest, FirstCheckInIsFreeAndMarksTheDay) {
    Restart();
    EXPECT_TRUE(module.isNewUser());
    EXPECT_FALSE(module.IsCheckedToday());
    module.CheckToday();
    EXPECT_FALSE(module.isNewUser());
    EXPECT_EQ(module.checkedDays(), 1);
    EXPECT_TRUE(module.IsCheckedToday());
    EXPECT_EQ(module.lastDateTime(), Clock::LocalTicks());
}

TEST_F(DailyCheckTest, DaysCountFromTheLastCheckInNotTheCalendar) {
    Restart();
    module.CheckToday();
    Hours(23);
    EXPECT_TRUE(module.IsCheckedToday()) << "23 hours later it is still the same day";
    Hours(2);
    EXPECT_FALSE(module.IsCheckedToday());
    EXPECT_FALSE(module.IsDiscontinuous());
    module.CheckToday();
    EXPECT_EQ(module.checkedDays(), 2) << "25 hours continues the streak";

    // 49 hours is past two full days, so the streak is broken, but the count stays at 2 until a
    // start-up applies the reset.
    Hours(49);
    EXPECT_TRUE(module.IsDiscontinuous());
    EXPECT_EQ(module.checkedDays(), 2) << "no reset while the game runs";
    Restart();
    EXPECT_EQ(module.checkedDays(), 0) << "a start-up after 49 hours starts a new cycle";
}

TEST_F(DailyCheckTest, FinishedCycleRestartsAtTheNextStartUpADayLater) {
    Restart();
    for (int day = 0; day < 7; ++day) {
        module.CheckToday();
        Hours(25);
    }
    // Takes back the last 25 hours, so the clock stands at the seventh check-in again. The 24
    // hours added later then test the exact limit, not a time beyond it.
    Hours(-25);
    EXPECT_EQ(module.checkedDays(), 7);
    Restart();
    EXPECT_EQ(module.checkedDays(), 7) << "the same day keeps the finished cycle";
    Hours(24);
    Restart();
    EXPECT_EQ(module.checkedDays(), 0);
}

} // namespace

namespace {

// Moving the clock back never hands out another day: until 24 hours after
// the stored check-in nothing is due, and the streak stays as it was.
TEST_F(DailyCheckTest, ClockMovedBackCountsAsCheckedToday) {
    Restart();
    module.CheckToday();
    Hours(25);
    module.CheckToday();
    ASSERT_EQ(module.checkedDays(), 2);
    for (double back : {-1.0, -23.0, -25.0, -24.0 * 30}) {
        SCOPED_TRACE(back);
        Hours(back);
        EXPECT_TRUE(module.IsCheckedToday());
        EXPECT_FALSE(module.IsDiscontinuous());
        EXPECT_FALSE(module.DueReward().has_value());
        // The start-up reset must not fire either when the stored check-in lies in the future.
        Restart();
        EXPECT_EQ(module.checkedDays(), 2) << "neither reset nor advanced";
        // Returns to the moment of the second check-in, so each case starts from the same time.
        Hours(-back);
    }
    Hours(24);
    // Two days are done, so the third entry is due. The -1 stands for no reward and makes the
    // comparison fail instead of throwing.
    EXPECT_DOUBLE_EQ(module.DueReward().value_or(-1), configs[2].money) << "due again a day after the stored time";
}

// The reset rule also runs while the game stays open, wherever a check-in is
// offered: a finished cycle and a broken streak pay day 1 again.
TEST_F(DailyCheckTest, ResetAppliesWhileRunning) {
    Restart();
    for (int day = 0; day < 7; ++day) {
        module.CheckToday();
        Hours(25);
    }
    // 25 hours have passed, so the time alone would allow a check-in; the full count of seven is
    // what holds it back.
    EXPECT_FALSE(module.DueReward().has_value()) << "no eighth day before the reset";
    module.ApplyCycleReset();
    EXPECT_EQ(module.checkedDays(), 0);
    EXPECT_DOUBLE_EQ(module.DueReward().value_or(-1), configs[0].money);

    module.CheckToday();
    module.CheckToday();
    Hours(49);
    module.ApplyCycleReset();
    EXPECT_EQ(module.checkedDays(), 0) << "a gap of two days starts over";
}

TEST_F(DailyCheckTest, NoCheckInBeyondAShortConfiguration) {
    // The cycle length follows the list, so three entries make the third check-in the last of its
    // cycle.
    configs.resize(3);
    Restart();
    for (int day = 0; day < 3; ++day) {
        ASSERT_TRUE(module.DueReward().has_value()) << day;
        module.CheckToday();
        Hours(25);
    }
    EXPECT_EQ(module.CycleLength(), 3);
    module.ApplyCycleReset();
    EXPECT_DOUBLE_EQ(module.DueReward().value_or(-1), configs[0].money) << "the short cycle starts over";

    configs.clear();
    Restart();
    EXPECT_FALSE(module.DueReward().has_value()) << "nothing to pay from an empty list";
}

} // namespace
