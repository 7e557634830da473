/*
 * Loads PlayerData texts through PlayerDataPrefs and checks both the record that comes out and the
 * warning naming the fields that were brought into range. The fixture gives a test its own
 * temporary directory and gathers log messages that are not of the plain kind; LoadText writes a
 * text there, loads it and splits the warning into field names. The later checks need no file:
 * they apply the range types and ClampFields to values in memory, some of them at compile time.
 * LoadText may be called many times in one test, since it empties the gathered messages before it
 * loads.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "game/core/record/PlayerDataPrefs.h"
#include "game/core/record/PlayerDataRanges.h"
#include "support/TextFile.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::ReadText;
using testsupport::WriteText;

// `patch` laid over `into`: objects key by key, lists element by element.
void Merge(Json& into, const Json& patch) {
    // Recursion keeps what the patch does not mention. With {"exchangeCardData": [{"day1": 5}]} in
    // place, a patch of [{"day2": -1}] for that key leaves one card holding both fields.
    if (patch.is_object() && into.is_object()) {
        for (const auto& [key, value] : patch.items()) {
            if (into.contains(key)) Merge(into[key], value);
            else into[key] = value;
        }
    } else if (patch.is_array() && into.is_array()) {
        // Elements pair up by index, and those past the end are appended. Laying [{}, {"tick":
        // -1}] over a list of one card leaves that card alone and adds a second.
        for (std::size_t i = 0; i < patch.size(); ++i) {
            if (i < into.size()) Merge(into[i], patch[i]);
            else into.push_back(patch[i]);
        }
    } else {
        // Plain values and mismatched kinds are replaced whole, so the later patch wins: level -5
        // followed by level 2000000000 ends as 2000000000.
        into = patch;
    }
}

// The field names follow this prefix, separated by ", "; LoadText depends on both the exact
// wording and that separator.
constexpr const char* RangeWarning = "PlayerData: values out of range were brought into range: ";

class PlayerDataRangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        // The counter is shared by the fixtures of one process and the pid separates processes, so
        // tests running side by side do not get the same directory.
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("zavrel-playerranges-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        live = dir / "PlayerData.json";
        // The listener captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) {
            std::lock_guard guard(mutex);
            if (m.kind != engine::LogKind::Log) logged.push_back(m.text);
        });
    }
    void TearDown() override {
        engine::Log::RemoveListener(listener);
        fs::remove_all(dir);
        engine::Log::SetEchoToStderr(true);
    }

    // The record `text` loads to, and the fields the load's warning named.
    PlayerData LoadText(const std::string& text, std::vector<std::string>& named) {
        WriteText(live, text);
        {
            // This lock has its own scope because the listener takes the same mutex, which is not
            // recursive. Holding it through the load would hang as soon as the load logged a
            // warning.
            std::lock_guard guard(mutex);
            logged.clear();
        }
        PlayerDataPrefs prefs(dir.string());
        PlayerData record = prefs.LoadDataFromJson(live.string());
        std::lock_guard guard(mutex);
        named.clear();
        for (const std::string& line : logged) {
            // rfind with position 0 matches only at the start of the line, so any other message
            // that is not plain fails the test too.
            EXPECT_EQ(line.rfind(RangeWarning, 0), 0u) << "only the range warning: " << line;
            std::string names = line.substr(std::string(RangeWarning).size());
            // For "level, tick" the first comma is at 5, giving "level", and start moves to 7. The
            // next find returns npos, and npos - start is a count so large that substr takes the
            // rest, "tick".
            for (std::size_t start = 0;;) {
                std::size_t comma = names.find(", ", start);
                named.push_back(names.substr(start, comma - start));
                if (comma == std::string::npos) break;
                start = comma + 2;
            }
        }
        EXPECT_LE(logged.size(), 1u) << "one warning for the whole record";
        return record;
    }

    fs::path dir, live;
    // Guards logged, which the listener fills and LoadText empties and reads.
    std::mutex mutex;
    std::vector<std::string> logged;
    engine::Log::ListenerId listener{};
};

// A record the game itself wrote after a played session (the tutorial, a
// cash offer, a card in each of its stages, a leaderboard with an awkward
// name): read and written again it is the same bytes, with nothing to fix.
TEST_F(PlayerDataRangesTest, ARecordTheGameWroteRoundTripsByteForByte) {
    const std::string saved = ReadText(std::string(ZAVREL_TEST_FIXTURES) + "/records/PlayerData.json");
    ASSERT_FALSE(saved.empty());
    std::vector<std::string> named;
    PlayerData record = LoadText(saved, named);
    EXPECT_TRUE(named.empty());
    // Comparing text rather than parsed values also pins the key order, the number formatting and
    // the indentation.
    EXPECT_EQ(engine::ToJson(record, /*pretty*/ true), saved);

    // LoadText left the saved text in the live file, so this second object loads the same bytes
    // from the same directory.
    PlayerDataPrefs prefs(dir.string());
    prefs.Load();
    EXPECT_EQ(ReadText(live), saved) << "a load and its save leave the file as it was";
}

// Every field with a range a file can break, out of it: brought in and
// named, each on its own and all at once, as the game has always done. (A
// file cannot hold an amount that is not finite: the parser refuses it.)
TEST_F(PlayerDataRangesTest, EveryValueOutOfRangeIsBroughtInAndNamed) {
    // The name is what the warning says and carries no list index, while the pointer leads to the
    // exact element in the written JSON: "exchangeCardData.tick" against
    // "/exchangeCardData/1/tick".
    struct Case {
        const char* json;
        const char* name;
        const char* pointer;
        Json expected;
    };
    // The upper bound itself is allowed: the test of kept values below loads a tick of this size
    // without a warning.
    const std::int64_t maxTicks = 3'155'378'975'999'999'999;
    // A value moves to the nearer bound, element by element in a list: giftBox [7, -2, 1, 0]
    // becomes [1, 0, 1, 0]. Keep the cases in the record's field order, with cases for one field
    // next to each other, because the combined check at the end compares names in order.
    const std::vector<Case> cases = {
        {R"({"level": -5})", "level", "/level", 1},
        {R"({"level": 2000000000})", "level", "/level", PlayerDataRanges::MaxCount},
        {R"({"useRain": -1})", "useRain", "/useRain", 0},
        {R"({"useFeed": 2147483647})", "useFeed", "/useFeed", PlayerDataRanges::MaxCount},
        {R"({"processNum": -40})", "processNum", "/processNum", 0},
        {R"({"LoginLastTimeTick": 9223372036854775807})", "LoginLastTimeTick", "/LoginLastTimeTick", maxTicks},
        {R"({"guideState": 42})", "guideState", "/guideState", 9},
        {R"({"guideState": -1})", "guideState", "/guideState", 0},
        {R"({"dailyCheck_LastTimeTick": -9223372036854775808})", "dailyCheck_LastTimeTick", "/dailyCheck_LastTimeTick",
         0},
        {R"({"dailyCheck_NewUserFirstNotAD": 2})", "dailyCheck_NewUserFirstNotAD", "/dailyCheck_NewUserFirstNotAD", 1},
        {R"({"dailyCheck_checkDays": 99})", "dailyCheck_checkDays", "/dailyCheck_checkDays", 7},
        {R"({"taskIdList": [1, -2]})", "taskIdList", "/taskIdList", Json::parse("[1, 0]")},
        {R"({"taskProcess": [2147483647, 0]})", "taskProcess", "/taskProcess",
         Json::array({PlayerDataRanges::MaxCount, 0})},
        {R"({"awardsProcess": -1})", "awardsProcess", "/awardsProcess", 0},
        {R"({"exchangeAwardsData": {"psNum": -1}})", "exchangeAwardsData.psNum", "/exchangeAwardsData/psNum", 0},
        {R"({"exchangeAwardsData": {"SwNum": -1}})", "exchangeAwardsData.SwNum", "/exchangeAwardsData/SwNum", 0},
        {R"({"exchangeAwardsData": {"IpNum": -1}})", "exchangeAwardsData.IpNum", "/exchangeAwardsData/IpNum", 0},
        {R"({"exchangeAwardsData": {"processNum_Rotarytable": 500}})", "exchangeAwardsData.processNum_Rotarytable",
         "/exchangeAwardsData/processNum_Rotarytable", 20},
        {R"({"exchangeAwardsData": {"giftBox": [7, -2, 1, 0]}})", "exchangeAwardsData.giftBox",
         "/exchangeAwardsData/giftBox", Json::parse("[1, 0, 1, 0]")},
        {R"({"exchangeCardData": [{"day1": 2147483647}]})", "exchangeCardData.day1", "/exchangeCardData/0/day1",
         36'500},
        {R"({"exchangeCardData": [{"day2": -1}]})", "exchangeCardData.day2", "/exchangeCardData/0/day2", 0},
        {R"({"exchangeCardData": [{"adNumProcess": -4}]})", "exchangeCardData.adNumProcess",
         "/exchangeCardData/0/adNumProcess", 0},
        {R"({"exchangeCardData": [{"adNumVerifying": -4}]})", "exchangeCardData.adNumVerifying",
         "/exchangeCardData/0/adNumVerifying", 0},
        {R"({"exchangeCardData": [{"currAdNumProcess": -4}]})", "exchangeCardData.currAdNumProcess",
         "/exchangeCardData/0/currAdNumProcess", 0},
        {R"({"exchangeCardData": [{"currAdNumVerifying": 2000000000}]})", "exchangeCardData.currAdNumVerifying",
         "/exchangeCardData/0/currAdNumVerifying", PlayerDataRanges::MaxCount},
        {R"({"exchangeCardData": [{}, {"tick": -1}]})", "exchangeCardData.tick", "/exchangeCardData/1/tick", 0},
    };

    Json all = Json::object();
    std::vector<std::string> allNames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<std::string> named;
        // Writing the record back to JSON lets one pointer lookup reach a field of whatever type
        // or depth.
        Json loaded = Json::parse(engine::ToJson(LoadText(c.json, named)));
        EXPECT_EQ(named, std::vector<std::string>{c.name});
        EXPECT_EQ(loaded.at(Json::json_pointer(c.pointer)), c.expected);
        Merge(all, Json::parse(c.json));
        // Looking at the last name is enough to drop repeats, since the two level cases and the
        // two guideState cases are neighbours.
        if (allNames.empty() || allNames.back() != c.name) allNames.push_back(c.name);
    }
    std::vector<std::string> named;
    LoadText(all.dump(), named);
    EXPECT_EQ(named, allNames) << "all at once: each named once, in the file's order";
}

// What no play gives but the game may save, and what no range limits: kept
// as it is, without a warning.
TEST_F(PlayerDataRangesTest, ValuesInRangeOrWithoutOneAreKept) {
    std::vector<std::string> named;
    const char* text = R"({"money": -15, "level": 1000000000, "guideState": 9, "LoginLastTimeTick": 0,
        "exchangeCardData": [{"type": 0, "state": 42, "email": "", "tick": 3155378975999999999}],
        "ranklist": [{"mail": "", "date": "not a date", "num": -3}]})";
    Json loaded = Json::parse(engine::ToJson(LoadText(text, named)));
    EXPECT_TRUE(named.empty());
    const Json written = Json::parse(text);
    // The loop runs over the keys of the input, not of the result, because the loaded record also
    // holds defaults for fields the text leaves out. List elements are compared field by field for
    // the same reason.
    for (const auto& [key, value] : written.items()) {
        if (value.is_array()) {
            for (const auto& [field, kept] : value[0].items()) EXPECT_EQ(loaded[key][0][field], kept) << key << field;
        } else {
            EXPECT_EQ(loaded[key], value) << key;
        }
    }
}

// ---- the vocabulary itself ----

namespace ranges = PlayerDataRanges;

// Accepts any field given without a range, so a refusal in the check below comes from PlainFields
// and not from the visitor it wraps.
struct PlainVisitor {
    template <class M>
    void operator()(std::string_view, M&) {}
};
// Only asks whether the call with a name and a member, but no range, would compile; nothing is
// run.
template <class V, class M>
concept TakesAFieldWithoutRange = requires(V& v, M& member) {
    v("field", member);
};

// A field listed without a range, or with one that does not suit its type,
// does not build.
static_assert(!TakesAFieldWithoutRange<ranges::PlainFields<PlainVisitor>, int>);
static_assert(!TakesAFieldWithoutRange<ranges::Clamper, int>);
// The positive checks matter beside the negated ones: a Fits that turned everything down would
// satisfy all the negated ones.
static_assert(ranges::Fits<std::vector<int>, ranges::Ints> && ranges::Fits<std::string, ranges::AnyRange>);
static_assert(!ranges::Fits<std::int64_t, ranges::Ints>, "a tick is no count");
static_assert(!ranges::Fits<int, ranges::TickRange>);
static_assert(!ranges::Fits<int, ranges::MoneyRange> && !ranges::Fits<double, ranges::Ints>);
static_assert(!ranges::Fits<GuideState, ranges::EnumRange<CardsType>>);
static_assert(!ranges::Fits<int, ranges::NestedRange> && ranges::Fits<std::vector<RankData>, ranges::NestedRange>);

// Amounts and fractions, which no file can break (the parser refuses what
// is not finite) but code in memory can.
struct Sample {
    double cash = 0;
    double chance = 0;
    std::vector<double> weights;

    // Ties each member to its reported name and its range. The tests expect names in the order of
    // these calls, so "cash" comes before "chance".
    template <class F>
    void RangedFields(F& f) {
        f("cash", cash, ranges::Money);
        f("chance", chance, ranges::Probability);
        f("weights", weights, ranges::Probability);
    }
};

TEST(PlayerDataRangesVocabulary, AmountsStayFiniteAndFractionsWithinZeroAndOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double cash, chance;
        double cashAfter, chanceAfter;
        std::vector<std::string> named;
    };
    // An amount that is not finite becomes 0 and not some largest amount, while -3 stays because
    // money may be negative. A fraction goes to the nearer end, 1.5 to 1 and -0.25 to 0, and NaN,
    // which has no nearer end, becomes 0.
    for (const Case& c : {Case{-3, 0.5, -3, 0.5, {}}, Case{inf, 1.5, 0, 1, {"cash", "chance"}},
                          Case{-inf, -0.25, 0, 0, {"cash", "chance"}}, Case{nan, nan, 0, 0, {"cash", "chance"}},
                          Case{0, 1, 0, 1, {}}}) {
        SCOPED_TRACE(std::to_string(c.cash) + " " + std::to_string(c.chance));
        Sample sample{c.cash, c.chance, {}};
        EXPECT_EQ(ranges::ClampFields(sample), c.named);
        EXPECT_EQ(sample.cash, c.cashAfter);
        EXPECT_EQ(sample.chance, c.chanceAfter);
    }
    // Three of the four weights change (2 to 1, -1 to 0, NaN to 0), yet the name appears once.
    Sample list{0, 0, {2, 0.5, -1, nan}};
    EXPECT_EQ(ranges::ClampFields(list), std::vector<std::string>{"weights"}) << "a list is named once";
    EXPECT_EQ(list.weights, (std::vector<double>{1, 0.5, 0, 0}));
}

} // namespace
