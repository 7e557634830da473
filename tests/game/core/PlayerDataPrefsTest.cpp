/*
 * Exercises saving and loading the player record as JSON in a real folder. A save goes through a
 * temporary file and leaves the record it replaces as the backup; a load tries the live file, then
 * the backup, then a fresh record, and puts the live file back in order. The fixture gives each
 * test its own folder and captures log lines, so tests can damage files, make saves fail or kill a
 * writing child, and then compare disk, memory and log.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/DateTime.h"
#include "game/core/record/PlayerDataPrefs.h"
#include "game/core/record/PlayerDataRanges.h"
#include "support/TestWorld.h"
#include "support/TextFile.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::ReadText;
using testsupport::WriteText;

// Works only because Json is the ordered type; the library's default type sorts keys, and the
// order in the file would be lost.
std::vector<std::string> KeysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Files in `dir` whose name starts with `prefix`.
std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test. The order of the result is that of the directory and is unspecified, so a
    // caller that expects several files has to sort.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// A record the way a player several days in would have it.
PlayerData PlayedRecord(double money) {
    PlayerData data;
    data.level = 17;
    data.exp = 1234.5;
    data.money = money;
    data.processNum = 23;
    data.LoginLastTimeTick = 638'400'123'456'789'012; // far beyond 32 bits
    data.guideState = GuideState::complete;
    data.dailyCheck_LastTimeTick = 638'399'999'000'000'001;
    data.dailyCheck_NewUserFirstNotAD = 1;
    data.dailyCheck_checkDays = 6;
    data.taskIdList = {3, 7, 11, 12, 20};
    data.taskProcess = {1, 0, 5, 2, 9};
    data.awardsProcess = 4;
    // The second address holds a quote, a backslash and a character outside ASCII, so escaping and
    // encoding are both put to the test.
    data.ranklist = {{"ab****@mail.test", "01/31/2024", 250.75}, {"q\"\\\u00e9****@mail.test", "02/01/2024", 99}};
    data.exchangeAwardsData.psNum = 2;
    data.exchangeAwardsData.SwNum = 1;
    data.exchangeAwardsData.IpNum = 5;
    data.exchangeAwardsData.processNum_Rotarytable = 15;
    data.exchangeAwardsData.giftBox = {1, 0, 1, 0};
    ExchangeCardData processing;
    processing.type = CardsType::amazon;
    processing.state = CardsExchangeState::Processing;
    processing.AwardsNum = 100;
    processing.email = "player@mail.test";
    processing.day1 = 3;
    processing.day2 = 7;
    processing.adNumProcess = 20;
    processing.adNumVerifying = 150;
    processing.currAdNumProcess = 4;
    processing.tick = 638'400'000'000'000'000;
    // Starts as a copy, so fields not set again below, such as the address and the day counts,
    // equal those of the first card.
    ExchangeCardData failed = processing;
    failed.type = CardsType::xbox;
    failed.state = CardsExchangeState::Failed;
    // The sum is 0.30000000000000004 as a double, so it comes back equal only if the file keeps
    // enough digits.
    failed.AwardsNum = 0.1 + 0.2;
    failed.currAdNumVerifying = 149;
    failed.tick = KestinCommon::DateTime::MaxTicks; // past 2^53: JSON must keep 64-bit integers exact
    ExchangeCardData untouched;
    untouched.type = CardsType::paypal;
    data.exchangeCardData = {processing, failed, untouched};
    return data;
}

// Records log lines of every kind while it lives. The listener can run on whichever thread logs,
// and one test saves from four threads, so the list is guarded by the mutex.
struct LogCapture {
    std::mutex mutex;
    std::vector<engine::LogMessage> lines;
    engine::Log::ListenerId id;

    LogCapture() {
        id = engine::Log::AddListener([this](const engine::LogMessage& m) {
            std::lock_guard guard(mutex);
            lines.push_back(m);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }

    // Returns copies made under the lock, so the result stays valid while more lines arrive.
    std::vector<std::string> Of(engine::LogKind kind) {
        std::lock_guard guard(mutex);
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.kind == kind) out.push_back(line.text);
        return out;
    }
    std::vector<std::string> Errors() { return Of(engine::LogKind::Error); }
    std::vector<std::string> Warnings() { return Of(engine::LogKind::Warning); }
};

class PlayerDataPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart, and the counter keeps tests within
        // one process apart. Removing the folder first clears what an earlier process with the
        // same id may have left.
        dir = fs::temp_directory_path() /
              ("zavrel-playerdata-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        live = dir / "PlayerData.json";
        backup = dir / "PlayerData.json.bak";
    }
    // Permissions are restored first, since files in a folder left read-only could not be removed.
    // The clock is reset because a frozen time would carry over into later tests.
    void TearDown() override {
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
        engine::Clock::Reset();
        engine::Log::SetEchoToStderr(true);
    }

    // Two real saves, so the backup holds `older` and the live file `newer`.
    void SaveTwice(double older, double newer) {
        PlayerDataPrefs prefs(dir.string());
        prefs.playerData = PlayedRecord(older);
        ASSERT_TRUE(prefs.SaveDataToJson());
        // The second record has to differ from the first: saving an unchanged record writes
        // nothing and would leave no backup.
        prefs.playerData.money = newer;
        ASSERT_TRUE(prefs.SaveDataToJson());
    }

    // Both parse and at throw, so a damaged file or a missing key fails the test instead of
    // passing for a balance of 0.
    double MoneyIn(const fs::path& file) { return Json::parse(ReadText(file)).at("money").get<double>(); }

    fs::path dir, live, backup;
    LogCapture log;
};

// ---- fresh record and file shape ----

struct StartCase {
    // A missing file and one of zero bytes both mean that no record exists yet, so neither may log
    // an error or a warning.
    const char* name;
    bool makeEmptyFile;
};
// Lets a failing test show the case by name; without it gtest would print the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

class PlayerDataFirstStart : public PlayerDataPrefsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PlayerDataFirstStart, WritesTheFreshRecordWithEveryKeyInOrder) {
    if (GetParam().makeEmptyFile) WriteText(live, "");

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    ASSERT_TRUE(fs::exists(live));
    Json file = Json::parse(ReadText(live));
    // Comparing the ordered list makes a renamed, dropped, added or moved key fail, not only a
    // missing one.
    EXPECT_EQ(KeysOf(file), (std::vector<std::string>{"level", "exp", "money", "useRain", "useFeed", "processNum",
                                                      "LoginLastTimeTick", "guideState", "dailyCheck_LastTimeTick",
                                                      "dailyCheck_NewUserFirstNotAD", "dailyCheck_checkDays",
                                                      "taskIdList", "taskProcess", "awardsProcess", "ranklist",
                                                      "exchangeAwardsData", "exchangeCardData"}));
    EXPECT_EQ(KeysOf(file["exchangeAwardsData"]),
              (std::vector<std::string>{"psNum", "SwNum", "IpNum", "processNum_Rotarytable", "giftBox"}));
    EXPECT_EQ(file["level"], 1);
    EXPECT_EQ(file["money"], 0);
    EXPECT_EQ(file["exp"], 0);
    EXPECT_EQ(file["guideState"], 0);
    // The JSON library finds 0 and 0.0 equal, so the comparison above would also accept a
    // floating-point value.
    EXPECT_TRUE(file["guideState"].is_number_integer());
    EXPECT_EQ(file["exchangeAwardsData"]["giftBox"], Json::parse("[0,0,0,0]"));
    for (const char* list : {"taskIdList", "taskProcess", "ranklist", "exchangeCardData"})
        EXPECT_EQ(file[list], Json::array()) << list;
    EXPECT_EQ(prefs.playerData.level, 1);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(NoRecordYet, PlayerDataFirstStart,
                         ::testing::Values(StartCase{"NoFile", false}, StartCase{"EmptyFile", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PlayerDataPrefsTest, NestedRecordsKeepTheirKeyOrderAndEnumsAreIntegers) {
    PlayerDataPrefs prefs(dir.string());
    prefs.playerData = PlayedRecord(10);
    ASSERT_TRUE(prefs.SaveDataToJson());

    Json file = Json::parse(ReadText(live));
    EXPECT_EQ(KeysOf(file["ranklist"][0]), (std::vector<std::string>{"mail", "date", "num"}));
    EXPECT_EQ(KeysOf(file["exchangeCardData"][0]),
              (std::vector<std::string>{"type", "state", "AwardsNum", "email", "day1", "day2", "adNumProcess",
                                        "adNumVerifying", "currAdNumProcess", "currAdNumVerifying", "tick"}));
    // These numbers stand in players' files. Reordering an enum would give existing records
    // another meaning, which is why the tests pin 9 for complete, 9 for xbox and 1 for Failed.
    EXPECT_EQ(file["guideState"], 9);
    EXPECT_EQ(file["exchangeCardData"][1]["type"], 9);
    EXPECT_EQ(file["exchangeCardData"][1]["state"], 1);
    EXPECT_EQ(file["exchangeCardData"][2]["email"], ""); // never started: empty, not null
}

// ---- round trip and absent keys ----

TEST_F(PlayerDataPrefsTest, SavedRecordLoadsBackTheSame) {
    {
        PlayerDataPrefs prefs(dir.string());
        prefs.playerData = PlayedRecord(42.25);
        ASSERT_TRUE(prefs.SaveDataToJson());
    }
    // A second object starts from default values, so whatever matches below must have come from
    // the file.
    PlayerDataPrefs again(dir.string());
    again.Load();

    const PlayerData& data = again.playerData;
    // Comparing the JSON forms covers every written field at once. The checks that follow look at
    // the loaded members directly, where wide integers, fractions, enums and escaped text could go
    // wrong.
    EXPECT_EQ(engine::ToJson(data), engine::ToJson(PlayedRecord(42.25)));
    EXPECT_EQ(data.LoginLastTimeTick, 638'400'123'456'789'012);
    ASSERT_EQ(data.exchangeCardData.size(), 3u);
    EXPECT_EQ(data.exchangeCardData[1].tick, KestinCommon::DateTime::MaxTicks);
    EXPECT_EQ(data.exchangeCardData[1].AwardsNum, 0.1 + 0.2);
    EXPECT_EQ(data.exchangeCardData[1].type, CardsType::xbox);
    EXPECT_EQ(data.exchangeCardData[0].state, CardsExchangeState::Processing);
    EXPECT_EQ(data.exchangeCardData[0].email, "player@mail.test");
    EXPECT_EQ(data.ranklist[1].mail, "q\"\\\u00e9****@mail.test");
    EXPECT_EQ(data.guideState, GuideState::complete);
    EXPECT_TRUE(log.Errors().empty());
}

// The record holds the player's e-mail addresses: the account's alone, in a
// folder made for it when missing.
TEST_F(PlayerDataPrefsTest, FilesAndANewFolderArePrivate) {
    const fs::path nested = dir / "new" / "data";
    PlayerDataPrefs prefs(nested.string());
    prefs.playerData = PlayedRecord(3);
    ASSERT_TRUE(prefs.SaveDataToJson());
    prefs.playerData.money += 1; // a second, different save makes the backup
    ASSERT_TRUE(prefs.SaveDataToJson());
    // The mask drops the file type and leaves the nine permission bits.
    auto mode = [](const fs::path& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(nested / "PlayerData.json"), 0600u);
    EXPECT_EQ(mode(nested / "PlayerData.json.bak"), 0600u);
    EXPECT_EQ(mode(nested), 0700u);
    // Every folder made on the way needs the tight mode, not only the last one.
    EXPECT_EQ(mode(dir / "new"), 0700u);
}

TEST_F(PlayerDataPrefsTest, SavingTheRecordTheFileHoldsWritesNothingAndKeepsTheBackup) {
    PlayerDataPrefs prefs(dir.string());
    prefs.playerData = PlayedRecord(3);
    ASSERT_TRUE(prefs.SaveDataToJson());
    prefs.playerData.money = 40;
    ASSERT_TRUE(prefs.SaveDataToJson());
    // A save that swaps in a new file gives the name another inode, so an equal inode shows that
    // the file was left in place.
    auto inode = [](const fs::path& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_ino;
    };
    const auto liveBefore = inode(live);
    ASSERT_TRUE(prefs.SaveDataToJson());
    EXPECT_EQ(inode(live), liveBefore) << "the same record again: the file is not replaced";
    EXPECT_EQ(Json::parse(ReadText(backup)).at("money").get<double>(), PlayedRecord(3).money)
        << "the backup is still the save before";
    EXPECT_FALSE(fs::exists(live.string() + ".tmp"));

    // A file changed behind the game's back is written again.
    WriteText(live, "{}");
    // The record in memory is the one saved last, so this write happens only if the save looks at
    // what the disk holds now.
    ASSERT_TRUE(prefs.SaveDataToJson());
    EXPECT_EQ(Json::parse(ReadText(live)).at("money").get<double>(), 40);
}

TEST_F(PlayerDataPrefsTest, AbsentKeysTakeTheFreshValuesAndTheFileIsCompletedOnLoad) {
    // Covers four situations at once: keys that are present, keys that are missing, a null, which
    // counts as missing, and an unknown key, which is dropped when the file is rewritten.
    WriteText(live, R"({"money": 12.5, "exchangeAwardsData": {"IpNum": 3}, "retired": true, "level": null})");

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    const PlayerData& data = prefs.playerData;
    EXPECT_EQ(data.money, 12.5);
    EXPECT_EQ(data.level, 1);
    EXPECT_EQ(data.exchangeAwardsData.IpNum, 3);
    EXPECT_EQ(data.exchangeAwardsData.giftBox, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(data.exchangeCardData.empty());
    EXPECT_TRUE(log.Errors().empty());

    Json file = Json::parse(ReadText(live));
    // A complete record has 17 top-level keys, and the input had only three of them. No save is
    // called here, so Load itself must have written the rest.
    EXPECT_EQ(file.size(), 17u);
    EXPECT_FALSE(file.contains("retired"));
    EXPECT_EQ(file["exchangeAwardsData"]["giftBox"], Json::parse("[0,0,0,0]"));
}

TEST_F(PlayerDataPrefsTest, AddMoneyChangesTheBalanceAndTheFile) {
    PlayerDataPrefs prefs(dir.string());
    prefs.Load();
    prefs.AddMoney(2.5);
    prefs.AddMoney(-4); // callers check balances; nothing here does
    // All the amounts are exact in binary, so plain equality holds: 0 + 2.5 - 4 is -1.5.
    EXPECT_EQ(prefs.playerData.money, -1.5);
    EXPECT_EQ(MoneyIn(live), -1.5);
}

TEST_F(PlayerDataPrefsTest, SavesFromSeveralThreadsNeverInterleave) {
    PlayerDataPrefs prefs(dir.string());
    prefs.Load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads adding 1 for 25 rounds must give exactly 100. A lost addition would
            // show in memory, while a save finishing out of order would leave an older balance in
            // the file.
            for (int i = 0; i < 25; ++i) prefs.AddMoney(1);
        });
    for (auto& t : threads) t.join();

    EXPECT_EQ(prefs.playerData.money, 100);
    EXPECT_EQ(MoneyIn(live), 100);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Warnings().empty());
}

TEST_F(PlayerDataPrefsTest, DefaultFolderIsTheEnginesDataFolder) {
    // The engine has to exist first, because prefs is given no folder and takes it from the
    // engine.
    engine::Engine engine(engine::EngineOptions{"", dir.string()});
    PlayerDataPrefs prefs;
    EXPECT_EQ(fs::path(prefs.path()), live);
    prefs.Load();
    EXPECT_TRUE(fs::exists(live));
}

// ---- unreadable files ----

struct BadFileCase {
    const char* name;
    // Turns the last good text into what the disk holds.
    std::function<std::string(const std::string&)> damage;
};
std::ostream& operator<<(std::ostream& out, const BadFileCase& c) { return out << c.name; }

class PlayerDataUnreadableFile : public PlayerDataPrefsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PlayerDataUnreadableFile, IsKeptAsideReportedAndReplacedByTheBackup) {
    SaveTwice(/*older*/ 1, /*newer*/ 2);
    // The damage is applied to the text really saved, so the cut case ends in the middle of a
    // genuine record.
    const std::string bad = GetParam().damage(ReadText(live));
    WriteText(live, bad);

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    // The backup is one save behind, so the balance goes back from 2 to 1. Level 17 shows that
    // this is the played record and not a fresh one, which would have level 1.
    EXPECT_EQ(prefs.playerData.money, 1);
    EXPECT_EQ(prefs.playerData.level, 17);
    auto aside = FilesStartingWith(dir, "PlayerData.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // The bad content must be kept byte for byte, so that it can still be examined or repaired by
    // hand.
    EXPECT_EQ(ReadText(aside[0]), bad);
    auto errors = log.Errors();
    // One incident gives one error line, which names both the file kept aside and the use of the
    // backup.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("backup"), std::string::npos) << errors[0];
    // The restored record is live again, and the backup was not replaced by the bad file.
    EXPECT_EQ(MoneyIn(live), 1);
    EXPECT_EQ(MoneyIn(backup), 1);
}

TEST_P(PlayerDataUnreadableFile, WithoutBackupStartsFreshAndKeepsTheFile) {
    PlayerDataPrefs writer(dir.string());
    writer.playerData = PlayedRecord(2);
    ASSERT_TRUE(writer.SaveDataToJson());
    // Does nothing when there is no backup, so the test holds whether or not a first save makes
    // one.
    fs::remove(backup);
    const std::string bad = GetParam().damage(ReadText(live));
    WriteText(live, bad);

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    EXPECT_EQ(engine::ToJson(prefs.playerData), engine::ToJson(PlayerData{}));
    auto aside = FilesStartingWith(dir, "PlayerData.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), bad);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
    // The next save must not make the bad file the backup either.
    prefs.playerData.money = 5;
    ASSERT_TRUE(prefs.SaveDataToJson());
    EXPECT_EQ(ReadText(aside[0]), bad);
    // Load put a fresh record with a balance of 0 in the live file, and the save of 5 turned that
    // record into the backup.
    EXPECT_EQ(MoneyIn(backup), 0);
}

// The cases fail at different stages: text that is not JSON, JSON that is no object, a field of
// the wrong type, and 1e30, which no 64-bit integer can hold. A file of spaces counts as damaged,
// whereas one of zero bytes counts as no record at all.
INSTANTIATE_TEST_SUITE_P(
    Damage, PlayerDataUnreadableFile,
    ::testing::Values(
        BadFileCase{"Garbage", [](const std::string&) { return std::string("\x01\xff not json at all {"); }},
        BadFileCase{"CutMidWrite", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BadFileCase{"NotAnObject", [](const std::string&) { return std::string("[1, 2, 3]"); }},
        BadFileCase{"WrongType",
                    [](const std::string&) { return std::string(R"({"level": "seventeen", "money": 3})"); }},
        BadFileCase{"TickTooWideForItsField",
                    [](const std::string&) { return std::string(R"({"LoginLastTimeTick": 1e30})"); }},
        BadFileCase{"OnlySpaces", [](const std::string&) { return std::string("  \n "); }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A FIFO planted as the record used to hang the start for good (opening it
// waits for a writer): it is not a regular file, so it is kept aside unopened.
TEST_F(PlayerDataPrefsTest, AFifoAsTheRecordIsKeptAsideWithoutWaiting) {
    SaveTwice(/*older*/ 1, /*newer*/ 2);
    fs::remove(live);
    ASSERT_EQ(::mkfifo(live.c_str(), 0600), 0);

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    EXPECT_EQ(prefs.playerData.money, 1) << "the backup is used";
    auto aside = FilesStartingWith(dir, "PlayerData.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // Only the type is checked, because reading the FIFO here would block the test itself.
    EXPECT_TRUE(fs::is_fifo(aside[0]));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("not a regular file"), std::string::npos) << log.Errors()[0];
}

// A readable record with values no play can give (hand-edited, damaged):
// brought into range on load, named in a warning, so the rules that add to
// counts and subtract times never overflow.
TEST_F(PlayerDataPrefsTest, ValuesOutOfRangeAreBroughtIntoRange) {
    // Values are moved to the nearer end of their range: level -5 rises to 1, and
    // dailyCheck_checkDays 99 drops to 7. List elements are judged one by one, so giftBox [7, -2,
    // 1, 0] becomes [1, 0, 1, 0]. The two outermost 64-bit values are included because arithmetic
    // on them would overflow at once.
    WriteText(live, R"({"level": -5, "dailyCheck_LastTimeTick": -9223372036854775808, "dailyCheck_checkDays": 99,
        "LoginLastTimeTick": 9223372036854775807, "guideState": 42, "taskIdList": [1, 2, 3, 4, 5],
        "taskProcess": [2147483647, -7, 0, 0, 0], "awardsProcess": 2147483647,
        "exchangeAwardsData": {"psNum": -1, "processNum_Rotarytable": 500, "giftBox": [7, -2, 1, 0]},
        "exchangeCardData": [{"type": 1, "AwardsNum": 1000, "day1": 2147483647, "tick": -1, "adNumProcess": -4}]})");
    PlayerDataPrefs prefs(dir.string());
    prefs.Load();
    const PlayerData& r = prefs.playerData;
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.dailyCheck_LastTimeTick, 0);
    EXPECT_EQ(r.LoginLastTimeTick, KestinCommon::DateTime::MaxTicks);
    EXPECT_EQ(r.dailyCheck_checkDays, 7);
    EXPECT_EQ(r.guideState, GuideState::complete);
    EXPECT_EQ(r.taskProcess, (std::vector<int>{PlayerDataRanges::MaxCount, 0, 0, 0, 0}));
    EXPECT_EQ(r.awardsProcess, PlayerDataRanges::MaxCount);
    EXPECT_EQ(r.exchangeAwardsData.psNum, 0);
    EXPECT_EQ(r.exchangeAwardsData.processNum_Rotarytable, 20);
    EXPECT_EQ(r.exchangeAwardsData.giftBox, (std::vector<int>{1, 0, 1, 0}));
    ASSERT_EQ(r.exchangeCardData.size(), 1u);
    EXPECT_EQ(r.exchangeCardData[0].day1, 36'500);
    EXPECT_EQ(r.exchangeCardData[0].tick, 0);
    EXPECT_EQ(r.exchangeCardData[0].adNumProcess, 0);
    // All corrections share one warning, which names the fields, so a badly damaged record does
    // not flood the log.
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("dailyCheck_LastTimeTick"), std::string::npos) << log.Warnings()[0];
    EXPECT_NE(log.Warnings()[0].find("taskProcess"), std::string::npos);
    EXPECT_TRUE(FilesStartingWith(dir, "PlayerData.json.corrupt-").empty()) << "a readable record is kept";
}

TEST_F(PlayerDataPrefsTest, BadFilesInTheSameSecondAreAllKept) {
    // With the clock frozen, a name built from the time alone would be the same in all three
    // rounds, and a later file would replace an earlier one.
    engine::Clock::Freeze(engine::Clock::UnixEpochTicks + 1'700'000'000LL * engine::Clock::TicksPerSecond);
    for (const char* bad : {"first {", "second {", "third {"}) {
        WriteText(live, bad);
        PlayerDataPrefs prefs(dir.string());
        prefs.Load();
    }
    auto aside = FilesStartingWith(dir, "PlayerData.json.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& file : aside) contents.push_back(ReadText(file));
    // Directory order is unspecified, so the contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first {", "second {", "third {"}));
    EXPECT_EQ(log.Errors().size(), 3u);
}

// A live file that is missing or empty is treated as an interrupted save and not as damage: the
// backup steps in, nothing is logged as an error and nothing is kept aside.
struct MissingLiveCase {
    const char* name;
    bool leaveEmptyFile;
};
std::ostream& operator<<(std::ostream& out, const MissingLiveCase& c) { return out << c.name; }

class PlayerDataLiveFileGone : public PlayerDataPrefsTest, public ::testing::WithParamInterface<MissingLiveCase> {};

TEST_P(PlayerDataLiveFileGone, TheBackupIsUsed) {
    SaveTwice(/*older*/ 1, /*newer*/ 2);
    fs::remove(live);
    if (GetParam().leaveEmptyFile) WriteText(live, "");

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    EXPECT_EQ(prefs.playerData.money, 1);
    // Load also writes the live file again, so the next start does not depend on the backup.
    EXPECT_EQ(MoneyIn(live), 1);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(FilesStartingWith(dir, "PlayerData.json.corrupt-").empty());
}

INSTANTIATE_TEST_SUITE_P(AfterACrash, PlayerDataLiveFileGone,
                         ::testing::Values(MissingLiveCase{"Missing", false}, MissingLiveCase{"Empty", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PlayerDataPrefsTest, UnreadableBackupWithNoLiveFileIsKeptAsideToo) {
    WriteText(backup, "{ broken");

    PlayerDataPrefs prefs(dir.string());
    prefs.Load();

    EXPECT_EQ(engine::ToJson(prefs.playerData), engine::ToJson(PlayerData{}));
    // The name is built from that of the backup, which tells it apart from a live file kept aside.
    auto aside = FilesStartingWith(dir, "PlayerData.json.bak.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), "{ broken");
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
}

// ---- failing saves ----

struct SaveFailureCase {
    const char* name;
    bool needsPermissionChecks; // root ignores folder permissions
    // Makes saves in the folder fail until mendIt undoes it. The two run as a pair around the
    // failing calls.
    std::function<void(const fs::path& dir)> breakIt;
    std::function<void(const fs::path& dir)> mendIt;
};
std::ostream& operator<<(std::ostream& out, const SaveFailureCase& c) { return out << c.name; }

class PlayerDataFailingSave : public PlayerDataPrefsTest, public ::testing::WithParamInterface<SaveFailureCase> {};

// Carries the original limit from breakIt to mendIt, which are separate lambdas with no other
// state in common.
rlimit savedFileLimit{};

TEST_P(PlayerDataFailingSave, IsLoggedAndKeepsTheLastGoodFile) {
    if (GetParam().needsPermissionChecks && ::geteuid() == 0) GTEST_SKIP() << "root bypasses folder permissions";
    PlayerDataPrefs prefs(dir.string());
    prefs.playerData = PlayedRecord(5);
    ASSERT_TRUE(prefs.SaveDataToJson());
    const std::string good = ReadText(live);

    // Changed so that there is something to write; an unchanged record would count as saved
    // without touching the disk.
    prefs.playerData.money = 99;
    GetParam().breakIt(dir);
    bool saved = true;
    EXPECT_NO_THROW(saved = prefs.SaveDataToJson());
    EXPECT_NO_THROW(prefs.AddMoney(1));
    // Mended before the ASSERT lines, which can leave the test early: a file-size limit still in
    // force would make writes in later tests fail.
    GetParam().mendIt(dir);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(live), good);
    // In one case the test itself put a folder at the temporary name, so only a regular file left
    // there counts as a leftover.
    EXPECT_FALSE(fs::exists(dir / "PlayerData.json.tmp") && fs::is_regular_file(dir / "PlayerData.json.tmp"));
    auto errors = log.Errors();
    // One error comes from the direct save and one from the save inside AddMoney.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(live.string()), std::string::npos) << errors[0];

    // Once the cause is gone the game saves again, with what it holds in memory.
    EXPECT_TRUE(prefs.SaveDataToJson());
    // The 99 set before the failure plus the 1 from AddMoney: a failed save does not take back the
    // change in memory.
    EXPECT_EQ(MoneyIn(live), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PlayerDataFailingSave,
    ::testing::Values(SaveFailureCase{"ReadOnlyFolder", true, [](const fs::path& d) { ::chmod(d.c_str(), 0555); },
                                      [](const fs::path& d) { ::chmod(d.c_str(), 0755); }},
                      SaveFailureCase{"TempNameTakenByAFolder", false,
                                      [](const fs::path& d) {
                                          fs::create_directories(d / "PlayerData.json.tmp");
                                          // With a file inside, the folder cannot be removed by a
                                          // plain remove, so the name stays taken.
                                          WriteText(d / "PlayerData.json.tmp" / "keep", "x");
                                      },
                                      [](const fs::path& d) { fs::remove_all(d / "PlayerData.json.tmp"); }},
                      // A file-size limit fails the write part-way, as a full disk does.
                      SaveFailureCase{"WriteCutShort", false,
                                      [](const fs::path&) {
                                          ::signal(SIGXFSZ, SIG_IGN);
                                          ::getrlimit(RLIMIT_FSIZE, &savedFileLimit);
                                          // Only the soft limit is lowered, so mendIt can raise it
                                          // again without special rights. SIGXFSZ has to be
                                          // ignored as well, since by default it ends the process;
                                          // when ignored, a write past the limit just fails.
                                          rlimit small = savedFileLimit;
                                          // In bytes, and far less than a record takes, so the
                                          // write stops inside the file.
                                          small.rlim_cur = 64;
                                          ::setrlimit(RLIMIT_FSIZE, &small);
                                      },
                                      [](const fs::path&) {
                                          ::setrlimit(RLIMIT_FSIZE, &savedFileLimit);
                                          ::signal(SIGXFSZ, SIG_DFL);
                                      }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- killed mid-save ----

// A child saves a changing record as fast as it can and is killed at random
// moments. Before each save it reports the value it is about to write, so the
// file may hold the last reported value or the one before it, and nothing
// else; and it must always read.
TEST_F(PlayerDataPrefsTest, KilledAtAnyMomentLeavesTheLastOrPreviousRecord) {
    constexpr int kills = 250;
    // The fixed seed repeats the same waits in each run, though where a kill lands inside a save
    // still depends on scheduling.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> savesFirst(1, 3);
    std::uniform_int_distribution<int> delayMicros(0, 1500);

    // Each value also shapes the record, so a torn file cannot pass for a whole one.
    auto recordFor = [](std::int64_t value) {
        // The value 23, for example, gives a balance of 23, a tick of 23,000,000,161 and one rank
        // row, since 23 % 11 is 1. Parts of two records put together would therefore not match any
        // single value.
        PlayerData data = PlayedRecord(static_cast<double>(value));
        data.LoginLastTimeTick = value * 1'000'000'007LL;
        data.ranklist.resize(static_cast<std::size_t>(value % 11), RankData{"zz****@mail.test", "03/04/2024", 1});
        return data;
    };

    // The value known to be on disk when a round starts. Saving it first gives the first round a
    // previous record to fall back on.
    std::int64_t before = 0;
    {
        PlayerDataPrefs prefs(dir.string());
        prefs.playerData = recordFor(before);
        ASSERT_TRUE(prefs.SaveDataToJson());
    }
    for (int round = 0; round < kills; ++round) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this block: the loop has no end, and _exit skips destructors and
        // exit handlers. Otherwise it would go on as a second test run and remove the folder it
        // shares with the parent.
        if (child == 0) {
            ::close(channel[0]);
            PlayerDataPrefs prefs(dir.string());
            for (std::int64_t value = before + 1;; ++value) {
                // The report goes out before the save, so a value found on disk has always been
                // announced. A pipe write this small is atomic, so the parent never gets half a
                // value.
                if (::write(channel[1], &value, sizeof value) != sizeof value) ::_exit(2);
                prefs.playerData = recordFor(value);
                if (!prefs.SaveDataToJson()) ::_exit(3);
            }
        }
        ::close(channel[1]);
        // Let a few saves through first, then strike somewhere inside the
        // next one; counting reports keeps this independent of machine speed.
        std::vector<std::int64_t> reported;
        // The parent has closed its own writing end, so read returns 0 once the child is dead.
        // With that end open, the loop that drains the pipe after the kill would wait for ever.
        std::int64_t value = 0;
        for (int wait = savesFirst(random); wait > 0; --wait) {
            if (::read(channel[0], &value, sizeof value) != sizeof value) break;
            reported.push_back(value);
        }
        // The random wait of up to 1.5 ms spreads the kills over the different steps of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before the files are read, and leaves no
        // zombie behind in any of the 250 rounds.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit codes 2 and 3 stand for a failed report and a failed save; either would mean that
        // the round tested no kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, status " << status;

        while (::read(channel[0], &value, sizeof value) == sizeof value) reported.push_back(value);
        ::close(channel[0]);

        PlayerDataPrefs reader(dir.string());
        PlayerData loaded = reader.LoadDataFromJson(reader.path());
        auto got = static_cast<std::int64_t>(loaded.money);
        // After reports 8, 9 and 10 the file may hold 9 or 10, because the save of 9 had finished
        // before 10 was announced. With a single report the lower bound is the value from before
        // the round, and with none both bounds are that value.
        std::int64_t highest = reported.empty() ? before : reported.back();
        std::int64_t lowest = reported.size() < 2 ? before : reported.back() - 1;
        ASSERT_GE(got, lowest) << "round " << round;
        ASSERT_LE(got, highest) << "round " << round;
        // The balance gives the value back, and the entire record is then rebuilt from it and
        // compared, so one right field is not enough.
        ASSERT_EQ(engine::ToJson(loaded), engine::ToJson(recordFor(got))) << "round " << round;
        ASSERT_TRUE(log.Errors().empty()) << log.Errors().front();
        // The backup must be a whole earlier record too, in case it is needed.
        if (fs::exists(backup)) {
            PlayerData older;
            ASSERT_TRUE(engine::TryFromJson(ReadText(backup), older)) << "round " << round;
            // The backup may lag behind the live file but must never be ahead of it.
            ASSERT_LE(older.money, loaded.money) << "round " << round;
            ASSERT_EQ(engine::ToJson(older), engine::ToJson(recordFor(static_cast<std::int64_t>(older.money))));
        }
        // Takes the value found on disk and not the highest one reported, since the last report
        // may never have been written. The next child counts on from here.
        before = got;
    }
    EXPECT_TRUE(FilesStartingWith(dir, "PlayerData.json.corrupt-").empty());
}

} // namespace

namespace {

// A link planted at the save's temporary name, symbolic or hard, is never
// written through: the save makes its temporary file anew.
TEST(PlayerDataPlantedLinks, AreNeverWrittenThrough) {
    // Opening the planted name for writing would reach the victim in both cases: a symbolic link
    // is followed, and a hard link is the same file under another name.
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        testsupport::TempDir dir;
        testsupport::TempDir other;
        other.Write("victim", "keep me");
        const fs::path temp = dir.path / "PlayerData.json.tmp";
        if (hard) fs::create_hard_link(other.path / "victim", temp);
        else fs::create_symlink(other.path / "victim", temp);
        PlayerDataPrefs prefs(dir.path.string());
        prefs.playerData.money = 7;
        EXPECT_TRUE(prefs.SaveDataToJson());
        EXPECT_EQ(other.Read("victim"), "keep me");
        // The search covers only the start of the number, so 7 and 7.0 both match.
        EXPECT_NE(dir.Read("PlayerData.json").find("\"money\": 7"), std::string::npos);
    }
}

} // namespace
