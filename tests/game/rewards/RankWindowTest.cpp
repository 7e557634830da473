/*
 * Checks how the ranking window makes, shows, stores and renews its list of entries. Each test
 * opens the window over a booted game and compares the player's `ranklist` with the texts on
 * screen. The age of the list is tested by moving the engine clock forward between two openings.
 * Since entries are drawn at random, the tests check their ranges and form, not fixed values.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/core/Clock.h"
#include "game/common/utils/DateTime.h"
#include "game/rewards/RankWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

std::string Item(int i) { return "RankWindow//item" + std::to_string(i); }

class RankWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        game.Player().guideState = GuideState::complete;
    }
    // Leaves the window open and points `window` at it; Close() is the separate step. A reopened
    // window must be looked up again, which is why the pointer is set on every call.
    void OpenAndClose() {
        UIManager::Instance().OpenWindow<RankWindow>();
        game.Frames(3);
        window = UIManager::Instance().FindWindow<RankWindow>();
        ASSERT_TRUE(window);
    }
    void Close() {
        window->FinishWindow();
        game.Frames(2);
    }
    static std::string Today() { return KestinCommon::DateTime::Now().ToString("MM/dd/yyyy"); }

    testsupport::GameWorld game;
    RankWindow* window = nullptr;
};

TEST_F(RankWindowTest, FirstOpeningMakesOneEntryPerItemRunningDownByADollar) {
    game.Player().money = 12.5;
    OpenAndClose();
    const auto& list = game.Player().ranklist;
    ASSERT_EQ(list.size(), 10u);
    const double first = list[0].num;
    EXPECT_GE(first, 850);
    EXPECT_LE(first, 949);
    // Two of the first 35 characters of the set, then the mask and the domain of the settings.
    const std::regex mail("[qwertyuiopasdfghjklmnbvcxz123456789]{2}\\*\\*\\*\\*@gmail\\.com");
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // Entries drop by one dollar a place: a first amount of 900 puts 891 in the tenth.
        EXPECT_DOUBLE_EQ(list[i].num, first - static_cast<double>(i));
        EXPECT_TRUE(std::regex_match(list[i].mail, mail)) << list[i].mail;
        EXPECT_EQ(game.TextOf(Item(static_cast<int>(i)) + "/mail"), list[i].mail);
        // The screen shows whole dollars without decimals, unlike the player's own "$12.50" below.
        EXPECT_EQ(game.TextOf(Item(static_cast<int>(i)) + "/num"),
                  "$" + std::to_string(static_cast<int>(first) - static_cast<int>(i)));
    }
    EXPECT_EQ(game.TextOf("RankWindow//txt_money"), "$12.50");
    EXPECT_NE(game.world.data.Read("PlayerData.json").find(list[0].mail), std::string::npos) << "stored at once";
}

TEST_F(RankWindowTest, LaterOpeningsShowTheSameEntriesUnderTodaysDate) {
    OpenAndClose();
    // A copy, not a reference, so that the second opening cannot change what it is compared with.
    const auto before = game.Player().ranklist;
    Close();
    engine::Clock::Advance(3 * 3600.0);
    OpenAndClose();
    ASSERT_EQ(game.Player().ranklist.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(game.Player().ranklist[i].mail, before[i].mail);

    // The stored date is not shown; the column always reads today.
    game.Player().ranklist[0].date = "01/01/2020";
    // Redraws the open window, so the changed date would appear now if the column used it.
    window->UpdateUI();
    EXPECT_EQ(game.TextOf(Item(0) + "/date"), Today());
}

// A new list only when a run of the game has lasted a whole day.
TEST_F(RankWindowTest, ARunLongerThanADayMakesANewList) {
    OpenAndClose();
    const std::string firstMail = game.Player().ranklist[0].mail;
    const double firstNum = game.Player().ranklist[0].num;
    Close();
    // 25 hours are 90000 seconds, just past the 86400 of a day; the three hours of the test above
    // keep the list.
    engine::Clock::Advance(25 * 3600.0);
    OpenAndClose();
    const auto& list = game.Player().ranklist;
    // One difference is enough, because a new random draw may repeat either the address or the
    // amount by chance.
    EXPECT_TRUE(list[0].mail != firstMail || list[0].num != firstNum) << "regenerated";
    EXPECT_EQ(list[0].date, Today());
}

TEST_F(RankWindowTest, ItemsBeyondAShortStoredListAreHidden) {
    // Set before the opening: a list that already has entries is shown as it is, not filled up to
    // ten.
    game.Player().ranklist.resize(3);
    for (auto& entry : game.Player().ranklist) entry.mail = "ab****@gmail.com";
    OpenAndClose();
    // Items count from 0, so three entries fill items 0 to 2 and item 3 is the first one hidden.
    EXPECT_TRUE(game.Active(Item(2)));
    EXPECT_FALSE(game.Active(Item(3)));
}

} // namespace
