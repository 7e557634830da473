// Export and import of the progress as a player does them: the settings
// window's two buttons, the process's own clipboard, the booted game; and
// the same through an automation script of the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/json/RecordJson.h"
#include "engine/platform/Clipboard.h"
#include "game/core/PlayerMananger.h"
#include "game/core/ProgressTransfer.h"
#include "game/tree/ClickProcessUI.h"
#include "game/tree/ScenceTree.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"
#include "support/Shell.h"
#include "support/TestWorld.h"
#include "support/TextFile.h"

namespace {

namespace fs = std::filesystem;
using Refusal = ProgressTransfer::Refusal;

// The record without the one field every start sets anew.
std::string Progress(PlayerData record) {
    // The record is taken by value, so clearing the field leaves the caller's record as it is.
    record.LoginLastTimeTick = 0;
    return engine::ToJson(record);
}

// Names every entry below the folder by its relative path, so a temporary or extra file left
// behind by a refused import shows up as a difference between two sets.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

// A returning player at level 4 with $12.50 and 13 taps on the bar, checked
// in today, on the plain main screen.
class ProgressTransferWindowTest : public ::testing::Test {
protected:
    // The record is written to disk in the world's hook, so that Boot loads it like the save of an
    // earlier session.
    ProgressTransferWindowTest()
        : game([](testsupport::GameWorld& g) {
              PlayerData player;
              player.level = 4;
              player.exp = 100;
              player.money = 12.5;
              player.processNum = 13;
              player.guideState = GuideState::complete;
              // Marks today's check-in as done; otherwise turning the switch on in SetUp would
              // open the check-in window over the main screen.
              player.dailyCheck_LastTimeTick = engine::Clock::LocalTicks();
              player.dailyCheck_checkDays = 1;
              g.world.data.Write("PlayerData.json", engine::ToJson(player, true));
          }) {}
    // Asserts the starting state as well as building it: a failure here skips the test body, so no
    // test runs from a wrong level or with another window on top.
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        ASSERT_TRUE(PlayerMananger::Instance().dailyCheckModule.IsCheckedToday());
        game.Root().NoticeChangeOpen(true);
        game.Frames(1);
        ASSERT_EQ(game.TextOf("MainUIWindow//txt_currLv"), "Lv.4");
        ASSERT_EQ(UIManager::Instance().Windows().back()->WinName(), "MainUIWindow");
    }

    // Goes the player's way, from the main screen through the menu to the settings, with waits for
    // each window to open. A failed ASSERT in here ends only this helper, and the calling test
    // goes on.
    void OpenSettings() {
        game.Click("MainUIWindow//btn_menu");
        game.Seconds(0.5);
        game.Click("MenuWindow//btn_settings");
        game.Seconds(0.5);
        ASSERT_TRUE(SettingsOpen());
    }
    bool SettingsOpen() { return UIManager::Instance().FindWindow<SettingsWindow>() != nullptr; }
    void Press(const std::string& button) { game.Click("SettingsWindow//" + button); }
    // Returns a placeholder when no tip exists, so a missing tip fails the comparison with its
    // message instead of dereferencing null.
    std::string Tip() {
        if (!TipWindow::Instance || !TipWindow::Instance->txt_msg) return "(no tip)";
        return TipWindow::Instance->txt_msg->GetText();
    }
    // Waits for the tip to go, so that it does not lie over the button a test presses next.
    void DismissTip() {
        game.Click("TipWindow/bg");
        game.Seconds(0.5);
    }
    // Gives the raw text of a file in the data folder, so two readings are equal only if the
    // file's content has not changed at all.
    std::string File(const std::string& name) { return testsupport::ReadText(game.world.data.path / name); }

    // What the player would see of another device's progress: other level,
    // cash, bar and tree look.
    PlayerData Elsewhere() {
        // Starts from the running player's record, so tutorial, check-in and card data agree with
        // it and an import differs only in the values set here. Tests that need another difference
        // set it on top.
        PlayerData other = game.Player();
        other.level = 12;
        other.exp = 7;
        other.money = 250.25;
        other.processNum = 31;
        return other;
    }

    testsupport::GameWorld game;
};

// Exports at level 4, plays on to level 5, then imports. The import must undo the later play in
// memory, in the save file and in each value on the screen, and must leave the game playable from
// there.
TEST_F(ProgressTransferWindowTest, ExportThenImportBringsTheProgressBackOnTheScreen) {
    OpenSettings();
    Press("btn_export");
    EXPECT_EQ(Tip(), ProgressTransfer::ExportedMessage());
    EXPECT_FALSE(Tip().empty());
    const std::string exported = Progress(game.Player());
    const std::string text = engine::GetClipboardText();
    ProgressTransfer::Reading reading = ProgressTransfer::Read(text);
    ASSERT_TRUE(reading.record) << reading.detail;
    // The clipboard text is read back on its own first, so a fault in the export shows here and is
    // not taken for one in the import.
    EXPECT_EQ(Progress(*reading.record), exported);
    DismissTip();
    EXPECT_TRUE(SettingsOpen()) << "export leaves the window open";
    Press("btn_close");
    game.Seconds(0.5);

    // Played on: a level up (a new look of the tree), three taps, cash.
    game.Click("MainUIWindow//btn_UpLevelClick");
    for (int i = 0; i < 3; ++i) {
        game.Click("MainUIWindow//btn_Click");
        game.Seconds(0.15);
    }
    game.Root().AddMoney(5);
    game.Frames(1);
    // Shows that playing on has changed the level, the tree and the cash (12.50 + 5 = 17.50).
    // Without this, the checks after the import could pass on a screen that had never moved.
    ASSERT_EQ(game.TextOf("MainUIWindow//txt_currLv"), "Lv.5");
    ASSERT_EQ(ScenceUI::Instance->scenceTree->CurrentTree()->Name(), "shuzi2");
    ASSERT_EQ(game.TextOf("MoneyWindow//txt_currMoney"), "$17.50");

    OpenSettings();
    Press("btn_import");
    game.Seconds(0.5);
    EXPECT_EQ(Progress(game.Player()), exported);
    // Compared as parsed JSON, so indentation and field order do not count. Unlike Progress, this
    // comparison includes the login time.
    EXPECT_EQ(nlohmann::json::parse(File("PlayerData.json")), nlohmann::json(engine::ToJsonValue(game.Player())))
        << "saved as it is in memory";
    EXPECT_FALSE(SettingsOpen()) << "back on the main screen";
    EXPECT_EQ(UIManager::Instance().Windows().back()->WinName(), "MainUIWindow");
    EXPECT_EQ(game.TextOf("MainUIWindow//txt_currLv"), "Lv.4");
    EXPECT_EQ(game.TextOf("MainUIWindow//txt_currexp"), "Energy.100");
    EXPECT_EQ(game.TextOf("MoneyWindow//txt_currMoney"), "$12.50");
    EXPECT_EQ(ScenceUI::Instance->scenceTree->CurrentTree()->Name(), "shuzi1");
    auto* main = UIManager::Instance().FindWindow<MainUIWindow>();
    ASSERT_TRUE(main && main->clickProcessUI);
    // The bar keeps a count of its own besides the record's processNum, so it is checked
    // separately.
    EXPECT_EQ(main->clickProcessUI->currCount, 13);
    EXPECT_EQ(Tip(), ProgressTransfer::ImportedMessage(game.Player()));
    EXPECT_NE(Tip().find("level 4"), std::string::npos) << Tip();
    EXPECT_NE(Tip().find("$12.50"), std::string::npos) << Tip();

    // The game plays on from the imported record, with the bar's count.
    DismissTip();
    game.Click("MainUIWindow//btn_Click");
    EXPECT_EQ(game.Player().processNum, 14);
    // A tap at level 4 brings 4 energy, so 100 becomes 104; the bar's count goes from 13 to 14.
    EXPECT_EQ(game.Player().exp, 104);
}

// Each refused text must leave the record, the save, its backup, the list of files and the screen
// as they were, and show the message of its own refusal.
TEST_F(ProgressTransferWindowTest, TextsThatAreNoRecordChangeNothingAndSayWhy) {
    const PlayerData other = Elsewhere();
    // The damaged and foreign texts are made from this valid export or its JSON, so each one is
    // wrong in a single respect.
    const std::string good = ProgressTransfer::Export(other);
    nlohmann::ordered_json json = engine::ToJsonValue(other);
    nlohmann::ordered_json outOfRange = json;
    // The altered records are sealed again after the change, so the text itself is well formed and
    // the refusal comes from the content.
    outOfRange["dailyCheck_checkDays"] = 8;
    nlohmann::ordered_json unknownField = json;
    // A field this program does not know counts as a newer version's, even under the current
    // version number.
    unknownField["exchangeAwardsData"]["goldNum"] = 3;
    struct Case {
        const char* what;
        std::string text;
        Refusal refusal;
    } cases[] = {
        {"an empty clipboard", "", Refusal::NotProgress},
        {"garbage", "https://video.example/watch?v=zavrel", Refusal::NotProgress},
        {"another game's prefix", "acorn-progress-1" + good.substr(good.find(':')), Refusal::NotProgress},
        {"a value out of range", ProgressTransfer::Seal(outOfRange.dump()), Refusal::Damaged},
        {"cut short", good.substr(0, good.size() - 12), Refusal::Damaged},
        {"a newer version", ProgressTransfer::Seal(json.dump(), ProgressTransfer::Version + 1), Refusal::Newer},
        {"a newer version's field", ProgressTransfer::Seal(unknownField.dump()), Refusal::Newer},
    };

    // Taken once for the whole loop, as no case may change anything; a change made by one case
    // would show in the later ones too.
    const std::string before = Progress(game.Player());
    const std::string saved = File("PlayerData.json");
    const std::string backup = File("PlayerData.json.bak");
    const std::set<std::string> files = FilesIn(game.world.data.path);
    OpenSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SetClipboardText(c.text);
        Press("btn_import");
        EXPECT_EQ(Tip(), ProgressTransfer::RefusalMessage(c.refusal));
        EXPECT_FALSE(Tip().empty());
        EXPECT_EQ(Progress(game.Player()), before);
        EXPECT_EQ(File("PlayerData.json"), saved);
        EXPECT_EQ(File("PlayerData.json.bak"), backup);
        EXPECT_EQ(FilesIn(game.world.data.path), files);
        EXPECT_EQ(game.TextOf("MainUIWindow//txt_currLv"), "Lv.4");
        EXPECT_TRUE(SettingsOpen()) << "the player may paste another text";
        DismissTip();
    }
    // The checks in the loop would hold even if the refusals shared one text, so the messages are
    // compared with each other here.
    EXPECT_NE(ProgressTransfer::RefusalMessage(Refusal::NotProgress),
              ProgressTransfer::RefusalMessage(Refusal::Damaged));
    EXPECT_NE(ProgressTransfer::RefusalMessage(Refusal::Damaged), ProgressTransfer::RefusalMessage(Refusal::Newer));

    // The same window still takes a good text after all of them.
    engine::SetClipboardText(good);
    Press("btn_import");
    EXPECT_EQ(Progress(game.Player()), Progress(other));
}

// A record is taken only if it can be saved. When saving fails, the old record stays in memory as
// well as on disk, so the two still agree, and the window stays open with the reason shown.
TEST_F(ProgressTransferWindowTest, ARecordThatCannotBeSavedIsNotTaken) {
    // A folder where the save's temporary file goes: every save fails there.
    fs::create_directories(game.world.data.path / "PlayerData.json.tmp" / "in-the-way");
    const std::string before = Progress(game.Player());
    const std::string saved = File("PlayerData.json");
    OpenSettings();
    engine::SetClipboardText(ProgressTransfer::Export(Elsewhere()));
    Press("btn_import");
    EXPECT_EQ(Tip(), ProgressTransfer::RefusalMessage(Refusal::NotSaved));
    EXPECT_EQ(Progress(game.Player()), before);
    EXPECT_EQ(File("PlayerData.json"), saved);
    EXPECT_TRUE(SettingsOpen());
}

// An older export cannot bring back the cash a card was paid with here.
TEST_F(ProgressTransferWindowTest, AnImportFromBeforeACashOutMadeHereIsRefused) {
    OpenSettings();
    Press("btn_export");
    const std::string beforeCashOut = engine::GetClipboardText();
    DismissTip();
    // Stands in for a cash-out by editing the live record through a reference: the first card goes
    // from none to Processing, its amount leaves the money, and Save writes both to disk.
    PlayerData& record = PlayerMananger::Instance().playerData();
    ASSERT_FALSE(record.exchangeCardData.empty());
    ExchangeCardData& card = record.exchangeCardData.front();
    ASSERT_EQ(card.state, CardsExchangeState::none);
    card.state = CardsExchangeState::Processing;
    card.email = "player@example.com";
    record.money -= card.AwardsNum;
    PlayerMananger::Instance().Save();
    // Taken after the cash-out, so the checks below show that the exchange and the lowered balance
    // both stand.
    const std::string before = Progress(game.Player());
    const std::string saved = File("PlayerData.json");

    engine::SetClipboardText(beforeCashOut);
    Press("btn_import");
    EXPECT_EQ(Tip(), ProgressTransfer::RefusalMessage(Refusal::UndoesCashOut));
    EXPECT_FALSE(Tip().empty());
    EXPECT_EQ(Progress(game.Player()), before);
    EXPECT_EQ(File("PlayerData.json"), saved);
    DismissTip();

    // A record that carries the exchange on (as one exported after it) is taken.
    PlayerData later = game.Player();
    // The card has moved on from Processing rather than back to none, and the money is already
    // reduced, so this import undoes nothing. The new level shows that it was taken.
    later.exchangeCardData.front().state = CardsExchangeState::Verifying;
    later.level = 9;
    engine::SetClipboardText(ProgressTransfer::Export(later));
    Press("btn_import");
    EXPECT_EQ(game.Player().level, 9);
}

// The imported record's tutorial step and check-in are shown as a start
// shows them.
TEST_F(ProgressTransferWindowTest, TheImportedTutorialStepIsShown) {
    // The running player has finished the tutorial, so a guide seen after the import can only come
    // from the imported step.
    PlayerData newcomer = Elsewhere();
    newcomer.guideState = GuideState::clickTree;
    OpenSettings();
    engine::SetClipboardText(ProgressTransfer::Export(newcomer));
    Press("btn_import");
    game.Seconds(1);
    EXPECT_TRUE(GuideManager::guiding);
    // Compares the object itself, so the guide has to point at the very button the player is to
    // tap.
    EXPECT_EQ(GuideManager::Instance().CurrentTarget(), game.Find("MainUIWindow//btn_Click"));
    EXPECT_EQ(game.TextOf("MainUIWindow//txt_currLv"), "Lv.12");
}

// Importing a record whose check-in is a day old must ask for today's, and opening the window must
// not count as checking in.
TEST_F(ProgressTransferWindowTest, ACheckInNotDoneTodayOpensTheCheckIn) {
    PlayerData yesterday = Elsewhere();
    // One day back from the stored check-in time, which the fixture set to today.
    yesterday.dailyCheck_LastTimeTick = game.Player().dailyCheck_LastTimeTick - engine::Clock::TicksPerDay;
    OpenSettings();
    engine::SetClipboardText(ProgressTransfer::Export(yesterday));
    Press("btn_import");
    game.Seconds(1);
    EXPECT_TRUE(UIManager::Instance().FindWindow("DailyCheckWindow"));
    EXPECT_FALSE(PlayerMananger::Instance().dailyCheckModule.IsCheckedToday());
}

// The real program, headless, driven by a script that presses the buttons.
TEST(ProgressTransferScript, TheButtonsArePressedFromAScript) {
    // Holds the save, the script and the dumped state, and is the folder the program runs in.
    testsupport::TempDir dir;
    PlayerData record;
    record.level = 4;
    record.exp = 100;
    record.money = 12.5;
    record.guideState = GuideState::complete;
    record.dailyCheck_LastTimeTick = engine::Clock::LocalTicks();
    record.dailyCheck_checkDays = 1;
    fs::create_directories(dir.path / "data");
    testsupport::WriteText(dir.path / "data" / "PlayerData.json", engine::ToJson(record, true));
    // The same round trip as in the test above: export at level 4, level up to 5, import, level 4
    // again. The waits give windows time to open or close before the next click, and the final
    // dump leaves the state for the checks below.
    dir.Write("transfer.script", R"(wait 3
expect-text MainUIWindow//txt_currLv Lv.4
click MainUIWindow//btn_menu
wait 0.5
click MenuWindow//btn_settings
wait 0.5
click SettingsWindow//btn_export
click TipWindow/bg
wait 0.5
click SettingsWindow//btn_close
wait 0.5
click MainUIWindow//btn_UpLevelClick
expect-text MainUIWindow//txt_currLv Lv.5
click MainUIWindow//btn_menu
wait 0.5
click MenuWindow//btn_settings
wait 0.5
click SettingsWindow//btn_import
wait 0.5
expect-text MainUIWindow//txt_currLv Lv.4
expect-text MainUIWindow//txt_currexp Energy.100
expect-text MoneyWindow//txt_currMoney $12.50
dump state.json
quit
)");
    std::string output;
    // Changes into the folder first, because the data, script and dump are named by relative
    // paths; the folder's own path is quoted for the shell. If the run fails, only the last 3000
    // characters of its output are printed.
    ASSERT_EQ(testsupport::Shell("cd " + testsupport::Quoted(dir.path.string()) + " && " + ZAVREL_BINARY +
                                     " --headless --data-dir data --script transfer.script",
                                 output),
              0)
        << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    auto state = nlohmann::json::parse(dir.Read("state.json"));
    EXPECT_EQ(state["player"]["level"], 4);
    EXPECT_EQ(state["player"]["exp"], 100);
    // The import has closed both the settings and the menu, so the main screen is the one window
    // left.
    EXPECT_EQ(state["windows"].size(), 1u);
    EXPECT_EQ(state["windows"][0]["name"], "MainUIWindow");
}

} // namespace
