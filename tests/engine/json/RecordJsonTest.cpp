/*
 * Tests the conversion between C++ records and JSON, and the table that maps enum values to names.
 * Each record lists its members in a Fields template, which passes a key and a member reference to
 * a visitor; the engine functions under test write and read through that list. PlayerData covers
 * the kinds of member under test, FilledPlayer gives them values near the edges of their types,
 * and the defaulted comparison lets whole records be checked after a round trip. Bad input is
 * table-driven: a row holds the text, the expected path and a fragment of the message.
 */
#include "engine/json/RecordJson.h"
#include "engine/json/EnumNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// With no base type given, a scoped enum uses int, so the EnumNames test can cast 77, which
// matches no enumerator, and still hold a defined value.
enum class GuideState { none = 0, tapTree = 1, shop = 2, done = 3 };
// An unsigned 8-bit base with a value above 127: a writer that took the byte for a character or a
// signed number would not produce 200. On reading, 256 is the first value past the range.
enum class Tier : std::uint8_t { low = 1, high = 200 };

struct RankData {
    std::string name;
    int score = 0;
    bool operator==(const RankData&) const = default;
    // Not const, because the same list serves reading as well as writing: a reading visitor
    // assigns through the references it is given.
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("score", score);
    }
};

struct ExchangeCardData {
    int cardId = 0;
    // Needs exact 64-bit handling. Near 638'000'000'000'000'001 neighbouring doubles lie 128
    // apart, so a detour through double would lose the final 1 and fail the round trip.
    std::int64_t tick = 0;
    bool operator==(const ExchangeCardData&) const = default;
    template <class V>
    void Fields(V& v) {
        v("cardId", cardId);
        v("tick", tick);
    }
};

struct ExchangeAwardsData {
    int psNum = 0;
    // Four zeros rather than empty, so that reading [5] can show replacement: the result has to be
    // {5}, not {5, 0, 0, 0} or {0, 0, 0, 0, 5}.
    std::vector<int> giftBox{0, 0, 0, 0};
    bool operator==(const ExchangeAwardsData&) const = default;
    template <class V>
    void Fields(V& v) {
        v("psNum", psNum);
        v("giftBox", giftBox);
    }
};

// Declared out of alphabetical order on purpose, so a writer that sorts keys
// shows up in the order test.
struct PlayerData {
    int level = 1;
    double exp = 0;
    std::int64_t LoginLastTimeTick = 0;
    GuideState guideState = GuideState::none;
    std::vector<int> taskIdList;
    std::string email;
    std::vector<RankData> ranklist;
    ExchangeAwardsData exchangeAwardsData;
    std::vector<ExchangeCardData> exchangeCardData;
    unsigned coins = 0;
    bool muted = false;
    float volume = 1.0f;
    // Separates three inputs: an absent key keeps the current value, null empties it, and a
    // number, 0 included, sets it.
    std::optional<int> bestScore;
    std::map<std::string, int> rewards;
    // Keeps insertion order, unlike the std::map above, which sorts its keys. Comparison depends
    // on that order too, since ordered_map is built on a vector of pairs.
    nlohmann::ordered_map<std::string, std::string> labels;
    std::vector<std::vector<int>> grid;
    // std::vector<bool> packs its elements into bits and hands out proxies instead of bool&, so
    // code that binds a reference to each element does not work on it.
    std::vector<bool> flags;
    Tier tier = Tier::low;
    // On common platforms std::int8_t is a character type, so this member shows whether small
    // integers are written as digits.
    std::int8_t smallDelta = 0;
    std::uint64_t bigCounter = 0;
    // Takes JSON of any shape. It is null when default-constructed, and its key is still expected
    // in the output.
    nlohmann::ordered_json extra;

    // Picks up a new member by itself, while Fields and playerKeys have to be extended by hand. A
    // member missing from Fields then fails the round trip, provided FilledPlayer gives it a value
    // other than its default.
    bool operator==(const PlayerData&) const = default;

    // The order of these calls decides the order of keys in the output, and the pretty-print test
    // compares it with playerKeys.
    template <class V>
    void Fields(V& v) {
        v("level", level);
        v("exp", exp);
        v("LoginLastTimeTick", LoginLastTimeTick);
        v("guideState", guideState);
        v("taskIdList", taskIdList);
        v("email", email);
        v("ranklist", ranklist);
        v("exchangeAwardsData", exchangeAwardsData);
        v("exchangeCardData", exchangeCardData);
        v("coins", coins);
        v("muted", muted);
        v("volume", volume);
        v("bestScore", bestScore);
        v("rewards", rewards);
        v("labels", labels);
        v("grid", grid);
        v("flags", flags);
        v("tier", tier);
        v("smallDelta", smallDelta);
        v("bigCounter", bigCounter);
        v("extra", extra);
    }
};

// Written out separately from Fields, so that a call dropped or moved there shows up as a mismatch
// instead of changing both sides at once.
const std::vector<std::string> playerKeys = {"level",
                                             "exp",
                                             "LoginLastTimeTick",
                                             "guideState",
                                             "taskIdList",
                                             "email",
                                             "ranklist",
                                             "exchangeAwardsData",
                                             "exchangeCardData",
                                             "coins",
                                             "muted",
                                             "volume",
                                             "bestScore",
                                             "rewards",
                                             "labels",
                                             "grid",
                                             "flags",
                                             "tier",
                                             "smallDelta",
                                             "bigCounter",
                                             "extra"};

struct NoFields {
    int level = 0;
};

// Evaluated at compile time, so a change to the concept stops the build. The negative cases are a
// struct without Fields, a built-in type and a library class.
static_assert(engine::JsonRecord<PlayerData>);
static_assert(engine::JsonRecord<RankData>);
static_assert(!engine::JsonRecord<NoFields>);
static_assert(!engine::JsonRecord<int>);
static_assert(!engine::JsonRecord<std::string>);

// Keys of the top-level object as they appear in pretty text: lines indented
// by exactly one level.
std::vector<std::string> TopLevelKeys(const std::string& pretty) {
    std::vector<std::string> keys;
    std::istringstream lines(pretty);
    std::string line;
    while (std::getline(lines, line)) {
        // The prefix is four spaces and a quote. Searching backwards from position 0 can match
        // only at the start of the line, so this is a starts-with test; a nested key has a space
        // where the quote is expected and is skipped, as is a line with just a bracket.
        if (line.rfind("    \"", 0) != 0) continue;
        // For a line holding "level" the name starts at index 5 and the closing quote is at 10, so
        // 10 - 5 = 5 characters are taken. A key containing an escaped quote would be cut short;
        // none in playerKeys does.
        auto end = line.find('"', 5);
        keys.push_back(line.substr(5, end - 5));
    }
    return keys;
}

// Every member gets a value that differs from its default, so one lost in writing or reading makes
// the round-trip comparison fail.
PlayerData FilledPlayer() {
    PlayerData p;
    p.level = 42;
    // 0.1 has no exact binary form, so the text needs enough digits to read back as the same
    // double.
    p.exp = 0.1;
    p.LoginLastTimeTick = 638'000'000'000'000'000; // well past 32 bits
    p.guideState = GuideState::shop;
    p.taskIdList = {3, 1, 2};
    p.email = "Post成功";
    p.ranklist = {{"ann", 10}, {"贝", -5}};
    p.exchangeAwardsData = {7, {1, 0, 2, 0}};
    p.exchangeCardData = {{1, std::numeric_limits<std::int64_t>::max()},
                          {2, std::numeric_limits<std::int64_t>::min()},
                          {3, 638'000'000'000'000'001}};
    p.coins = std::numeric_limits<unsigned>::max();
    p.muted = true;
    p.volume = 0.1f;
    // Present but zero: a writer that tested the value instead of its presence would turn this
    // into null.
    p.bestScore = 0;
    p.rewards = {{"gold", 5}, {"gems", 0}};
    p.labels = {{"zeta", "последний"}, {"alpha", ""}}; // written in this order, not sorted
    // The empty middle row must survive as a row; dropping it would shift {3} to index 1.
    p.grid = {{1, 2}, {}, {3}};
    p.flags = {true, false, true};
    p.tier = Tier::high;
    p.smallDelta = -128;
    p.bigCounter = std::numeric_limits<std::uint64_t>::max();
    p.extra = nlohmann::ordered_json::parse(R"({"z": 1, "a": [true, null], "m": {"k": "v"}})");
    return p;
}

TEST(RecordJson, PrettyOutputListsEveryFieldInDeclarationOrder) {
    PlayerData defaults;
    std::string pretty = engine::ToJson(defaults, true);
    EXPECT_EQ(TopLevelKeys(pretty), playerKeys) << pretty;

    // Empty containers and strings still appear; enums are plain integers.
    auto value = engine::ToJsonValue(defaults);
    EXPECT_EQ(value["taskIdList"], nlohmann::ordered_json::array());
    EXPECT_EQ(value["email"], "");
    // On a non-const object, operator[] inserts null for a missing key, so this line relies on the
    // key list checked above to show that bestScore was written at all.
    EXPECT_TRUE(value["bestScore"].is_null());
    EXPECT_EQ(value["rewards"], nlohmann::ordered_json::object());
    EXPECT_EQ(value["guideState"], 0);
    // The trailing comma is part of the match: the empty array stays on one line and another key
    // follows it.
    EXPECT_NE(pretty.find("\"taskIdList\": [],"), std::string::npos) << pretty;
    EXPECT_NE(pretty.find("\"email\": \"\","), std::string::npos) << pretty;

    PlayerData filled = FilledPlayer();
    value = engine::ToJsonValue(filled);
    EXPECT_EQ(value["guideState"], 2);
    // dump() gives the text form, which tells the digits 200 apart from a one-character string.
    EXPECT_EQ(value["tier"].dump(), "200"); // not a character
    EXPECT_EQ(value["smallDelta"].dump(), "-128");
    EXPECT_EQ(value["exchangeCardData"][1].dump(), R"({"cardId":2,"tick":-9223372036854775808})");
    EXPECT_EQ(value["labels"].dump(), R"({"zeta":"последний","alpha":""})");
}

TEST(RecordJson, CompactAndPrettyLayout) {
    RankData rank{"ann", 3};
    // Without the second argument the output is compact, with no spaces or line breaks.
    EXPECT_EQ(engine::ToJson(rank), R"({"name":"ann","score":3})");
    EXPECT_EQ(engine::ToJson(rank, true), "{\n    \"name\": \"ann\",\n    \"score\": 3\n}");

    ExchangeAwardsData awards;
    // Arrays are spread out as well, one element to a line, with each level adding four spaces;
    // there is no newline after the last brace.
    EXPECT_EQ(engine::ToJson(awards, true),
              "{\n    \"psNum\": 0,\n    \"giftBox\": [\n        0,\n        0,\n        0,\n        0\n    ]\n}");
}

TEST(RecordJson, RoundTripKeepsEveryValueExactly) {
    PlayerData original = FilledPlayer();
    for (bool pretty : {false, true}) {
        // A fresh record for each layout, so values read in the first pass cannot hide something
        // missed in the second.
        PlayerData back;
        engine::FromJson(engine::ToJson(original, pretty), back);
        EXPECT_EQ(back, original) << engine::ToJson(back, true);
        // Key order of a passed-through object survives too.
        EXPECT_EQ(back.extra.dump(), original.extra.dump());
    }
}

// Holds a single double, so each case below is tested by itself.
struct Numbers {
    double value = 0;
    template <class V>
    void Fields(V& v) {
        v("value", value);
    }
};

TEST(RecordJson, DoublesRoundTripBitForBit) {
    // Includes negative zero, the smallest subnormal (5e-324), the smallest normal magnitude and
    // the largest finite value. 9007199254740993 is 2^53 + 1, which double cannot represent; the
    // compiler already rounds the literal to 9007199254740992, and that is the value which has to
    // come back.
    const double cases[] = {0.1,
                            1e300,
                            -0.0,
                            1.0 / 3.0,
                            5e-324,
                            -2.2250738585072014e-308,
                            9007199254740993.0,
                            123456789.125,
                            std::numeric_limits<double>::max()};
    for (double d : cases) {
        // Starts at 42, which is not among the cases, so a read that left the field alone would
        // fail.
        Numbers back{42};
        engine::FromJson(engine::ToJson(Numbers{d}), back);
        EXPECT_EQ(back.value, d) << engine::ToJson(Numbers{d});
        // -0.0 == 0.0 is true, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(back.value), std::signbit(d)) << d;
    }
}

TEST(RecordJson, Utf8IsWrittenRawAndBadBytesAreReplaced) {
    PlayerData p;
    p.email = "Post成功";
    std::string text = engine::ToJson(p);
    EXPECT_NE(text.find("\"email\":\"Post成功\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\\u"), std::string::npos) << text;

    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The literal is split because a hex
    // escape takes every hex digit that follows, so a c written directly after \xfe would become
    // part of it.
    p.email = "ab\xff\xfe"
              "c";
    ASSERT_NO_THROW(text = engine::ToJson(p));
    PlayerData back;
    engine::FromJson(text, back);
    // Each bad byte turns into U+FFFD, which is EF BF BD in UTF-8: five bytes go in and 2 + 3 + 3
    // + 1 = 9 come back. The replacement happens on writing, so the original bytes cannot be
    // recovered from the text.
    EXPECT_EQ(back.email, "ab\xEF\xBF\xBD\xEF\xBF\xBD"
                          "c");
}

TEST(RecordJson, AbsentKeysKeepValuesAndUnknownKeysAreIgnored) {
    PlayerData p;
    // All of these differ from the defaults, so a value that was kept can be told from one that
    // was reset.
    p.level = 9;
    p.email = "keep@me";
    p.exchangeAwardsData.giftBox = {4, 4};
    p.bestScore = 17;
    engine::FromJson(R"({
        "exp": 2.5,
        "exchangeAwardsData": {"psNum": 3, "oldField": [1, 2]},
        "removedLongAgo": {"deep": [null, {"x": 1}]},
        "level": null,
        "bestScore": null
    })",
                     p);
    EXPECT_EQ(p.level, 9); // null on a plain field leaves it alone
    EXPECT_EQ(p.exp, 2.5);
    EXPECT_EQ(p.email, "keep@me");
    EXPECT_EQ(p.exchangeAwardsData.psNum, 3);
    // A nested record is read in place: psNum is updated while giftBox, absent from the inner
    // object, keeps its two elements.
    EXPECT_EQ(p.exchangeAwardsData.giftBox, (std::vector<int>{4, 4}));
    EXPECT_FALSE(p.bestScore.has_value()); // null on an optional empties it

    PlayerData empty;
    engine::FromJson("{}", empty);
    EXPECT_EQ(empty, PlayerData{});
}

TEST(RecordJson, ArraysAndMapsReplaceContentAndElementsStartFresh) {
    PlayerData p;
    p.ranklist = {{"old", 99}, {"older", 98}};
    p.rewards = {{"stale", 1}};
    engine::FromJson(R"({
        "exchangeAwardsData": {"giftBox": [5]},
        "ranklist": [{"score": 3}],
        "rewards": {"gold": 2},
        "grid": [[1], [], [2, 3]],
        "flags": [false, true]
    })",
                     p);
    EXPECT_EQ(p.exchangeAwardsData.giftBox, std::vector<int>{5});
    // The element is new, not the old first entry with its score patched.
    EXPECT_EQ(p.ranklist, (std::vector<RankData>{{"", 3}}));
    // "stale" is gone because the map is replaced, not merged.
    EXPECT_EQ(p.rewards, (std::map<std::string, int>{{"gold", 2}}));
    EXPECT_EQ(p.grid, (std::vector<std::vector<int>>{{1}, {}, {2, 3}}));
    EXPECT_EQ(p.flags, (std::vector<bool>{false, true}));
}

TEST(RecordJson, NumbersAreAcceptedWhenTheyFitTheField) {
    // Whole numbers in floating notation are accepted for integer fields (1e2 gives 100, -128.0
    // gives -128), and plain integers for floating fields. The other values sit at the top of
    // their ranges; 18446744073709551615 is 2^64 - 1, which neither a signed 64-bit integer nor a
    // double can hold.
    PlayerData p;
    engine::FromJson(R"({"level": 1e2, "exp": 7, "coins": 4294967295, "smallDelta": -128.0,
                         "LoginLastTimeTick": 9223372036854775807, "bigCounter": 18446744073709551615,
                         "volume": 3, "tier": 200})",
                     p);
    EXPECT_EQ(p.level, 100);
    EXPECT_EQ(p.exp, 7.0);
    EXPECT_EQ(p.coins, 4294967295u);
    EXPECT_EQ(p.smallDelta, -128);
    EXPECT_EQ(p.LoginLastTimeTick, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(p.bigCounter, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(p.volume, 3.0f);
    EXPECT_EQ(p.tier, Tier::high);
}

// The path must match in full, while messagePart may occur anywhere in the message. An empty path
// means the error belongs to the document as a whole.
struct BadInput {
    const char* text;
    const char* path;
    const char* messagePart;
};

// GoogleTest finds this overload through the argument's namespace and prints the JSON text for a
// failing row instead of the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.text; }

class RecordJsonBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(RecordJsonBadInput, ThrowsJsonErrorNamingThePath) {
    const BadInput& c = GetParam();
    PlayerData p;
    try {
        engine::FromJson(c.text, p);
        // Records the failure and returns from the test. An exception of a type other than
        // JsonError passes the handler below and fails the test as well.
        FAIL() << "no error for " << c.text;
    } catch (const engine::JsonError& e) {
        EXPECT_EQ(e.Path(), c.path) << e.what();
        EXPECT_NE(e.Message().find(c.messagePart), std::string::npos) << e.what();
        std::string what = e.what();
        EXPECT_NE(what.find(e.Message()), std::string::npos);
        // Only an error with a path gets the "path: " prefix.
        if (!e.Path().empty()) {
            EXPECT_EQ(what.rfind(e.Path() + ": ", 0), 0u) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Text, RecordJsonBadInput,
                         testing::Values(BadInput{"", "", "line 1, column 1"}, BadInput{"{", "", "line 1, column 2"},
                                         BadInput{R"({"level": 1)", "", "line 1, column 12"},
                                         BadInput{R"({"level": })", "", "column 11"},
                                         BadInput{"{\n  \"level\": 1,\n  \"exp\": 2,\n}", "", "line 4"},
                                         BadInput{R"({"level": 1} x)", "", "column"},
                                         BadInput{"{\"email\": \"a\xff\"}", "", "column"},
                                         BadInput{"[1, 2]", "", "expected an object, got an array"},
                                         BadInput{"42", "", "expected an object, got a number"},
                                         BadInput{"null", "", "expected an object, got null"},
                                         BadInput{R"("text")", "", "expected an object, got a string"}));

// Valid JSON whose values do not suit the field. Paths join members and map keys with dots and
// give array positions from 0, as in exchangeCardData[2].tick; the two empty objects before that
// one are accepted because absent keys are allowed. Range rows sit just outside the limit where
// possible, such as 128 for int8 or 9223372036854775808, which is 2^63, for int64.
INSTANTIATE_TEST_SUITE_P(
    Types, RecordJsonBadInput,
    testing::Values(BadInput{R"({"level": "7"})", "level", "expected an integer, got a string"},
                    BadInput{R"({"level": 1.5})", "level", "expected an integer, got 1.5"},
                    BadInput{R"({"level": 5e9})", "level", "out of range for int32"},
                    BadInput{R"({"level": 5000000000})", "level", "out of range for int32"},
                    BadInput{R"({"level": -1e30})", "level", "out of range for int32"},
                    BadInput{R"({"coins": -1})", "coins", "out of range for uint32"},
                    BadInput{R"({"bigCounter": -1.0})", "bigCounter", "out of range for uint64"},
                    BadInput{R"({"LoginLastTimeTick": 9223372036854775808})", "LoginLastTimeTick",
                             "out of range for int64"},
                    BadInput{R"({"smallDelta": 128})", "smallDelta", "out of range for int8"},
                    BadInput{R"({"tier": 256})", "tier", "out of range for uint8"},
                    BadInput{R"({"guideState": "done"})", "guideState", "expected an integer, got a string"},
                    BadInput{R"({"exp": "x"})", "exp", "expected a number, got a string"},
                    BadInput{R"({"volume": 1e300})", "volume", "out of range for float"},
                    BadInput{R"({"muted": 1})", "muted", "expected a boolean, got a number"},
                    BadInput{R"({"email": 5})", "email", "expected a string, got a number"},
                    BadInput{R"({"taskIdList": {}})", "taskIdList", "expected an array, got an object"},
                    BadInput{R"({"taskIdList": [1, "a"]})", "taskIdList[1]", "expected an integer"},
                    BadInput{R"({"exchangeCardData": [{}, {}, {"tick": true}]})", "exchangeCardData[2].tick",
                             "expected an integer, got a boolean"},
                    BadInput{R"({"exchangeAwardsData": {"giftBox": [0, 1.5]}})", "exchangeAwardsData.giftBox[1]",
                             "expected an integer"},
                    BadInput{R"({"exchangeAwardsData": []})", "exchangeAwardsData", "expected an object, got an array"},
                    BadInput{R"({"ranklist": [1]})", "ranklist[0]", "expected an object, got a number"},
                    BadInput{R"({"grid": [[1], [2, "x"]]})", "grid[1][1]", "expected an integer"},
                    BadInput{R"({"rewards": {"gold": "x"}})", "rewards.gold", "expected an integer"},
                    BadInput{R"({"rewards": [1]})", "rewards", "expected an object, got an array"},
                    BadInput{R"({"bestScore": "x"})", "bestScore", "expected an integer"},
                    BadInput{R"({"flags": [true, 0]})", "flags[1]", "expected a boolean"}));

TEST(RecordJson, WhatJoinsPathAndMessage) {
    PlayerData p;
    try {
        engine::FromJson(R"({"level": "7"})", p);
        FAIL();
    } catch (const engine::JsonError& e) {
        EXPECT_STREQ(e.what(), "level: expected an integer, got a string");
    }
}

TEST(RecordJson, TryFromJsonLeavesRecordUntouchedOnFailure) {
    PlayerData p = FilledPlayer();
    const PlayerData before = p;
    std::string error;
    // The first fields are fine; the failure comes after they were read.
    EXPECT_FALSE(engine::TryFromJson(R"({"level": 50, "ranklist": [], "email": 5})", p, &error));
    // Neither the new level nor the emptied ranklist may show: a failed read changes nothing, even
    // for fields that were already converted.
    EXPECT_EQ(p, before);
    EXPECT_EQ(error, "email: expected a string, got a number");

    // The error pointer may be left out. This text fails in parsing, before a field could be read.
    EXPECT_FALSE(engine::TryFromJson(R"({"level": 50)", p));
    EXPECT_EQ(p, before);

    EXPECT_TRUE(engine::TryFromJson(R"({"level": 50})", p, &error));
    EXPECT_EQ(p.level, 50);
    // Success still merges: keys absent from the text keep the values p had before.
    EXPECT_EQ(p.email, before.email);
}

TEST(RecordJson, FromJsonValueReadsBuiltValues) {
    // Values built in code may store non-negative numbers as signed.
    nlohmann::ordered_json value = {{"coins", std::int64_t{7}}, {"level", std::uint64_t{3}}};
    PlayerData p;
    engine::FromJsonValue(value, p);
    // Signedness of the stored number must not matter as long as the value fits: a signed 7 goes
    // into an unsigned field and an unsigned 3 into a signed one.
    EXPECT_EQ(p.coins, 7u);
    EXPECT_EQ(p.level, 3);
    EXPECT_THROW(engine::FromJsonValue(nlohmann::ordered_json::array(), p), engine::JsonError);
}

} // namespace

// A specialisation has to be declared in a namespace that encloses the template's own, so the
// unnamed namespace is closed before it and reopened afterwards.
template <>
struct engine::EnumNames<GuideState> {
    // The array size must follow the number of rows. A fifth row does not compile until the 4 is
    // raised, while a size that is too large would add an entry with an empty name and the value
    // 0.
    static constexpr std::array<std::pair<std::string_view, GuideState>, 4> entries{{
        {"none", GuideState::none},
        {"tapTree", GuideState::tapTree},
        {"shop", GuideState::shop},
        {"done", GuideState::done},
    }};
};

namespace {

// Has to come after the specialisation. Tier has no table and so does not count as named, although
// it is an enum.
static_assert(engine::NamedEnum<GuideState>);
static_assert(!engine::NamedEnum<Tier>);
static_assert(!engine::NamedEnum<int>);
static_assert(engine::EnumFromName<GuideState>("shop") == GuideState::shop);

TEST(EnumNames, MapsBothWaysAndReportsUnknowns) {
    EXPECT_EQ(engine::EnumFromName<GuideState>("done"), GuideState::done);
    // Lookup is case-sensitive, and a miss gives an empty optional rather than a default
    // enumerator.
    EXPECT_EQ(engine::EnumFromName<GuideState>("Done"), std::nullopt);
    EXPECT_EQ(engine::EnumFromName<GuideState>(""), std::nullopt);
    EXPECT_EQ(engine::EnumToName(GuideState::tapTree), "tapTree");
    // A value outside the table gives an empty name, so callers have to check for it.
    EXPECT_EQ(engine::EnumToName(static_cast<GuideState>(77)), "");
}

} // namespace
