/*
 * Checks the random helpers, which draw from two sources: RandomStr and RandomInt seed themselves
 * from the clock, while the list picks follow the engine generator. The fixture fixes both before
 * each test and resets the clock afterwards, so results repeat from run to run. Tests that need
 * varied numbers from a clock-seeded call must advance the clock between calls. Statistical checks
 * use enough draws to make a chance failure negligible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "game/common/utils/RandomUtils.h"

using engine::Clock;
using KestinCommon::RandomUtils;

namespace {

// A fixed instant in ticks: whole seconds since the Unix epoch are scaled by TicksPerSecond and
// added to the tick count of the epoch itself.
constexpr std::int64_t someUtc = Clock::UnixEpochTicks + 1'709'647'629LL * Clock::TicksPerSecond;
constexpr double oneTick = 1e-7;

class RandomUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both sources are fixed here, because a test may draw from the engine generator, from the
        // clock, or from both.
        engine::Random::InitState(20240305);
        Clock::Freeze(someUtc);
    }
    // The frozen clock is global state, so without this reset it would leak into tests that run
    // later in the same process.
    void TearDown() override { Clock::Reset(); }
};

TEST_F(RandomUtilsTest, RandomHitTakesAFraction) {
    int hits = 0;
    constexpr int draws = 20'000;
    for (int i = 0; i < draws; ++i) hits += RandomUtils::RandomHit(0.25f);
    // With 20,000 draws at 0.25 the standard deviation of the share is about 0.003, so a tolerance
    // of 0.02 is more than six deviations wide.
    EXPECT_NEAR(hits / static_cast<double>(draws), 0.25, 0.02);
}

TEST_F(RandomUtilsTest, RandomHitNeverAtZeroAlwaysAboveOne) {
    for (int i = 0; i < 5'000; ++i) {
        EXPECT_FALSE(RandomUtils::RandomHit(0.0f));
        EXPECT_FALSE(RandomUtils::RandomHit(-1.0f));
        // The draw may be exactly 1, so only a percent above 1 is sure.
        EXPECT_TRUE(RandomUtils::RandomHit(1.01f));
    }
}

TEST_F(RandomUtilsTest, RandomStrUsesEveryUpperCaseLetterAndNothingElse) {
    std::string text = RandomUtils::RandomStr(5'000);
    ASSERT_EQ(text.size(), 5'000u);
    std::set<char> seen(text.begin(), text.end());
    // The set is sorted, so 26 distinct characters with 'A' first and 'Z' last leave no room for
    // anything but the upper case letters.
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_EQ(*seen.begin(), 'A');
    EXPECT_EQ(*seen.rbegin(), 'Z');
    EXPECT_EQ(RandomUtils::RandomStr(0), "");
    EXPECT_EQ(RandomUtils::RandomStr(-3), "");
}

TEST_F(RandomUtilsTest, ClockSeededCallsRepeatWithinOneTick) {
    // The clock stands still between the two calls, so both start from the same seed and give the
    // same text.
    EXPECT_EQ(RandomUtils::RandomStr(16), RandomUtils::RandomStr(16));
    EXPECT_EQ(RandomUtils::RandomInt(0, 1'000'000), RandomUtils::RandomInt(0, 1'000'000));
    std::string before = RandomUtils::RandomStr(16);
    // One tick is the smallest change of the clock, and it must already be enough to give another
    // seed.
    Clock::Advance(oneTick);
    EXPECT_NE(RandomUtils::RandomStr(16), before);
}

TEST_F(RandomUtilsTest, ClockSeededCallsIgnoreTheEngineSeed) {
    std::string first = RandomUtils::RandomStr(16);
    // The engine generator gets a new seed while the clock stays put; the same text again shows
    // that RandomStr does not draw from the engine generator.
    engine::Random::InitState(1);
    EXPECT_EQ(RandomUtils::RandomStr(16), first);
}

TEST_F(RandomUtilsTest, RandomIntExcludesTheUpperBound) {
    std::set<int> seen;
    for (int i = 0; i < 2'000; ++i) {
        // Without this step each call would reuse one seed and return one value, and seen could
        // never fill up.
        Clock::Advance(oneTick);
        int value = RandomUtils::RandomInt(-2, 3);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // An empty range gives its lower bound instead of throwing, and the range from 7 to 8 holds
    // just 7 because the upper bound is left out.
    EXPECT_EQ(RandomUtils::RandomInt(7, 7), 7);
    EXPECT_EQ(RandomUtils::RandomInt(7, 8), 7);
    // The width INT_MAX - INT_MIN is 4,294,967,295, which overflows an int, so the range has to be
    // worked out in a wider type.
    int wide = RandomUtils::RandomInt(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
    EXPECT_THROW(RandomUtils::RandomInt(5, 4), std::out_of_range);
}

TEST_F(RandomUtilsTest, RandomItemReachesEveryElement) {
    const std::vector<std::string> list{"a", "b", "c"};
    std::set<std::string> seen;
    // The chance that 300 even draws miss one of three elements is about 3 * (2/3)^300, which is
    // practically zero.
    for (int i = 0; i < 300; ++i) seen.insert(RandomUtils::RandomItem(list));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(RandomUtilsTest, RandomItemOfAnEmptyListIsTheDefault) {
    // With nothing to pick, the result is a value-initialised element: a null pointer, an empty
    // string or 0.
    EXPECT_EQ(RandomUtils::RandomItem(std::vector<int*>{}), nullptr);
    EXPECT_EQ(RandomUtils::RandomItem(std::vector<std::string>{}), "");
    EXPECT_EQ(RandomUtils::RandomItem(std::vector<int>{}), 0);
}

TEST_F(RandomUtilsTest, RandomItemsDrawsWithoutReplacement) {
    const std::vector<int> list{1, 2, 3, 4, 5};
    for (int round = 0; round < 50; ++round) {
        std::vector<int> two = RandomUtils::RandomItems(list, 2);
        ASSERT_EQ(two.size(), 2u);
        // The values in list are distinct, so unequal values prove that two different positions
        // were drawn.
        EXPECT_NE(two[0], two[1]);
        for (int v : two) EXPECT_TRUE(std::find(list.begin(), list.end(), v) != list.end());
    }
    // The draw must work on its own copy or on indices; the caller's list keeps its order. Counts
    // of zero or below, and an empty source, give an empty result.
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(RandomUtils::RandomItems(list, 0).empty());
    EXPECT_TRUE(RandomUtils::RandomItems(list, -1).empty());
    EXPECT_TRUE(RandomUtils::RandomItems(std::vector<int>{}, 3).empty());
}

TEST_F(RandomUtilsTest, RandomItemsWithALargeCountShufflesTheWholeList) {
    // Equal values at different positions are different elements.
    const std::vector<int> list{1, 1, 2, 3, 5, 8};
    std::set<std::vector<int>> orders;
    for (int round = 0; round < 50; ++round) {
        std::vector<int> all = RandomUtils::RandomItems(list, 100);
        // The drawn order is stored before the sort below destroys it. Sorting then shows that
        // each element came out exactly once, the repeated 1 included.
        orders.insert(all);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, list);
    }
    // The six elements have 6!/2 = 360 distinct orders because of the two equal ones, so 50 equal
    // shuffles in a row are not a realistic accident.
    EXPECT_GT(orders.size(), 1u) << "the order should vary";
}

TEST_F(RandomUtilsTest, EngineSeedMakesPicksReproducible) {
    const std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8, 9};
    engine::Random::InitState(99);
    std::vector<int> first = RandomUtils::RandomItems(list, 4);
    int item = RandomUtils::RandomItem(list);
    engine::Random::InitState(99);
    // Both calls consume the same generator, so the replay has to make them in the same order and
    // with the same count as the first pass.
    EXPECT_EQ(RandomUtils::RandomItems(list, 4), first);
    EXPECT_EQ(RandomUtils::RandomItem(list), item);
}

} // namespace
