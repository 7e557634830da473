// The progress text on its own: what Export writes, and what Read takes and
// refuses. The import into a running game is in
// tests/game/tree/ProgressTransferWindowTest.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json/RecordJson.h"
#include "game/core/ProgressTransfer.h"

namespace {

using Refusal = ProgressTransfer::Refusal;

// A record with every kind of field away from a new player's, text with
// the characters a JSON writer escapes, and ticks past 2^53.
PlayerData Played() {
    PlayerData data;
    data.level = 17;
    data.exp = 1234.5;
    // The sum is not the double nearest to 0.3, so a writer that rounded to fewer digits would
    // give back a different amount.
    data.money = 0.1 + 0.2;
    data.useRain = 3;
    data.processNum = 23;
    data.LoginLastTimeTick = 638'400'123'456'789'012;
    data.guideState = GuideState::uplevelTree;
    data.dailyCheck_LastTimeTick = 638'399'999'000'000'001;
    data.dailyCheck_checkDays = 6;
    data.taskIdList = {3, 7, 11};
    data.taskProcess = {1, 0, 5};
    // The second name holds a quote, a backslash, a letter outside ASCII and the signs HTML treats
    // specially, so a slip in escaping or encoding shows in the comparison.
    data.ranklist = {{"ab****@mail.test", "01/31/2024", 250.75}, {"q\"\\\u00e9<&>****", "02/01/2024", 99}};
    data.exchangeAwardsData.IpNum = 5;
    data.exchangeAwardsData.giftBox = {1, 0, 1, 0};
    ExchangeCardData card;
    card.type = CardsType::amazon;
    card.state = CardsExchangeState::Processing;
    card.AwardsNum = 100;
    card.email = "first.last+zavrel@mail.test";
    // This is 2^53 + 1, the first whole number a double cannot hold. A path that passed ticks
    // through a double would return one less.
    card.tick = 9'007'199'254'740'993;
    data.exchangeCardData = {card};
    return data;
}

// Records are compared through their JSON text, which covers the fields that ToJson writes and
// prints both sides when a check fails.
std::string Json(const PlayerData& record) { return engine::ToJson(record); }

// The JSON of `record` with `change` made to it.
template <class F>
std::string Edited(const PlayerData& record, F change) {
    // Editing the JSON instead of the record allows what PlayerData cannot hold, such as an
    // unknown field or text in place of a number. The result carries no prefix or checksum;
    // callers pass it to Seal for those.
    nlohmann::ordered_json json = engine::ToJsonValue(record);
    change(json);
    return json.dump();
}

TEST(ProgressTransfer, ARecordComesBackExactlyAlsoFromAPastersHands) {
    const PlayerData record = Played();
    const std::string text = ProgressTransfer::Export(record);
    EXPECT_EQ(text.rfind("zavrel-progress-1:", 0), 0u) << text;
    // The lower bound shuts out spaces and line breaks as well as control characters. A byte
    // beyond ASCII fails one bound or the other, whether char is signed or not.
    for (char c : text) ASSERT_TRUE(c > ' ' && c < 0x7f) << "one line of visible ASCII: " << text;
    EXPECT_EQ(text.find('@'), std::string::npos) << "the address is not there for a mail program to link";

    // Mail programs break long lines; people paste with a line break or spaces around.
    std::string wrapped = "  \t";
    // The breaks fall inside the text, after every 60 characters, so Read has to drop white space
    // anywhere and not just trim the ends. The last piece may be shorter, which substr allows.
    for (std::size_t i = 0; i < text.size(); i += 60) wrapped += text.substr(i, 60) + "\r\n";
    wrapped += " \n";

    for (const std::string& pasted : {text, wrapped}) {
        ProgressTransfer::Reading reading = ProgressTransfer::Read(pasted);
        ASSERT_TRUE(reading.record) << reading.detail;
        // A reading that succeeds has both a record and Refusal::None; the refused cases further
        // down have no record and a reason.
        EXPECT_EQ(reading.refusal, Refusal::None);
        EXPECT_EQ(Json(*reading.record), Json(record));
    }
}

// Made with Python's base64 and zlib, not with the code under test: a text a
// game shipped earlier made must keep reading. The fields it leaves out are a
// new player's.
TEST(ProgressTransfer, ReadsATextMadeElsewhere) {
    // The two literals join into one text with no break between them. Its parts are the prefix
    // with the version, the encoded record and, after the last colon, the checksum. Keep it fixed:
    // making it with Export would let a change of format pass unnoticed.
    const char* text = "zavrel-progress-1:eyJsZXZlbCI6NywibW9uZXkiOjMuMjUsImd1aWRlU3RhdGUiOjksInJhbmtsaXN0IjpbeyJtYW"
                       "lsIjoiYSoqKkBtYWlsLnRlc3QiLCJkYXRlIjoiMDMvMDIvMjAyNiIsIm51bSI6MTIuNX1dfQ:65bc0f0d";
    ProgressTransfer::Reading reading = ProgressTransfer::Read(text);
    ASSERT_TRUE(reading.record) << reading.detail;
    // Starts as a default record, so the whole comparison also checks that fields absent from the
    // text take their defaults.
    PlayerData expected;
    expected.level = 7;
    expected.money = 3.25;
    expected.guideState = GuideState::complete;
    expected.ranklist = {{"a***@mail.test", "03/02/2026", 12.5}};
    EXPECT_EQ(Json(*reading.record), Json(expected));
}

// Read refuses values out of range instead of correcting them, so Export has to bring them in
// first, or players could not read back their own text. Here NaN money becomes 0 and 9 check days
// become 7.
TEST(ProgressTransfer, ValuesTheGameLetOutOfRangeGoOutInRangeSoTheTextReads) {
    PlayerData record = Played();
    record.money = std::numeric_limits<double>::quiet_NaN();
    record.dailyCheck_checkDays = 9;
    ProgressTransfer::Reading reading = ProgressTransfer::Read(ProgressTransfer::Export(record));
    ASSERT_TRUE(reading.record) << reading.detail;
    EXPECT_EQ(reading.record->money, 0);
    EXPECT_EQ(reading.record->dailyCheck_checkDays, 7);
}

TEST(ProgressTransfer, WhatIsNotAWholeRecordIsRefusedForItsReason) {
    const PlayerData record = Played();
    const std::string good = ProgressTransfer::Export(record);
    const std::string json = Json(record);
    // The text has two colons, one after the version and one before the checksum, so the search
    // runs from the end. Pieces cut from here on include the colon.
    const std::size_t sumAt = good.rfind(':');
    // A value changed on the way that still reads as a record: only the checksum tells.
    const std::string altered = ProgressTransfer::Seal(Edited(record, [](auto& j) { j["level"] = 71; }));
    // The body says level 71 and the checksum belongs to the body with level 17. Each half is well
    // formed by itself.
    const std::string retyped = altered.substr(0, altered.rfind(':')) + good.substr(sumAt);
    std::string badSum = good;
    // Swaps the first checksum character for one that is certain to differ and is still a valid
    // digit, so the mismatch is what gets refused and not the form.
    badSum[sumAt + 1] = badSum[sumAt + 1] == '0' ? '1' : '0';

    // NotProgress is for text without this game's prefix or beyond the length limit, Newer for a
    // higher version or an unknown field, and Damaged for the rest. Edited records go through Seal
    // so that their checksum matches and the refusal must come from the content. Level 0 is
    // refused here, whereas loading a PlayerData file with a level that is too low raises it to 1.
    struct Case {
        const char* what;
        std::string text;
        Refusal refusal;
    } cases[] = {
        {"empty", "", Refusal::NotProgress},
        {"only white space", " \r\n\t ", Refusal::NotProgress},
        {"garbage", "Hello! Here is my save: 42", Refusal::NotProgress},
        {"the record's JSON itself", json, Refusal::NotProgress},
        {"another game's prefix", "acorn-progress-1" + good.substr(good.find(':')), Refusal::NotProgress},
        {"longer than any record", good + std::string(ProgressTransfer::LongestText, 'A'), Refusal::NotProgress},
        {"a newer version", ProgressTransfer::Seal(json, 2), Refusal::Newer},
        {"a field this game does not know",
         ProgressTransfer::Seal(Edited(record, [](auto& j) { j["petName"] = "Rex"; })), Refusal::Newer},
        {"a nested field this game does not know",
         ProgressTransfer::Seal(Edited(record, [](auto& j) { j["exchangeCardData"][0]["giftWrap"] = true; })),
         Refusal::Newer},
        {"level 0", ProgressTransfer::Seal(Edited(record, [](auto& j) { j["level"] = 0; })), Refusal::Damaged},
        {"a negative count in a list",
         ProgressTransfer::Seal(Edited(record, [](auto& j) { j["taskProcess"][1] = -4; })), Refusal::Damaged},
        {"an unknown tutorial step", ProgressTransfer::Seal(Edited(record, [](auto& j) { j["guideState"] = 12; })),
         Refusal::Damaged},
        {"a tick past the calendar",
         ProgressTransfer::Seal(Edited(record, [](auto& j) { j["LoginLastTimeTick"] = -1; })), Refusal::Damaged},
        {"text where a number goes", ProgressTransfer::Seal(Edited(record, [](auto& j) { j["level"] = "seventeen"; })),
         Refusal::Damaged},
        {"a fraction where a count goes", ProgressTransfer::Seal(Edited(record, [](auto& j) { j["useRain"] = 2.5; })),
         Refusal::Damaged},
        {"not an object", ProgressTransfer::Seal("[1, 2, 3]"), Refusal::Damaged},
        {"JSON cut short, sealed", ProgressTransfer::Seal(json.substr(0, json.size() / 2)), Refusal::Damaged},
        {"cut in half", good.substr(0, good.size() / 2), Refusal::Damaged},
        {"the last character lost", good.substr(0, good.size() - 1), Refusal::Damaged},
        {"the checksum lost", good.substr(0, sumAt), Refusal::Damaged},
        {"only the prefix", "zavrel-progress-1:", Refusal::Damaged},
        {"the prefix without a version", "zavrel-progress-", Refusal::Damaged},
        {"version 0", ProgressTransfer::Seal(json, 0), Refusal::Damaged},
        {"a version that is no number", "zavrel-progress-one" + good.substr(good.find(':')), Refusal::Damaged},
        {"a value changed, the checksum not", retyped, Refusal::Damaged},
        {"the checksum changed", badSum, Refusal::Damaged},
        {"a character outside base64url", good.substr(0, 30) + "+" + good.substr(31), Refusal::Damaged},
        {"curly quotes pasted in", good.substr(0, 30) + "\xe2\x80\x9c" + good.substr(30), Refusal::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressTransfer::Reading reading = ProgressTransfer::Read(c.text);
        EXPECT_FALSE(reading.record);
        EXPECT_EQ(reading.refusal, c.refusal) << reading.detail;
        EXPECT_FALSE(reading.detail.empty());
        // The card in Played has an address beginning with "first.last", so a detail that quoted
        // the record's content would be caught here.
        EXPECT_EQ(reading.detail.find("first.last"), std::string::npos) << "the log never gets the address";
    }
}

// A card cashed out here stays at least as far along in what replaces the record.
TEST(ProgressTransferCashOuts, AnImportMayNotTakeAStartedCardBack) {
    using State = CardsExchangeState;
    // Builds a record with a single card. The defaults, paypal and 10, let a case change just the
    // kind or just the amount.
    auto with = [](State state, CardsType type = CardsType::paypal, double amount = 10) {
        PlayerData record;
        ExchangeCardData card;
        card.type = type;
        card.AwardsNum = amount;
        card.state = state;
        record.exchangeCardData.push_back(card);
        return record;
    };
    PlayerData none;
    struct Case {
        const char* what;
        PlayerData current, imported;
        // A card is matched by kind and amount together, so a paypal card of 10 is not replaced by
        // a visa card of 10 or a paypal card of 20. Going from InReview back to Processing undoes
        // a cash-out, while going from Verifying to Failed does not. A state outside the known
        // ones, 9 here, does not count as started, so losing that card is allowed.
        bool undoes;
    } cases[] = {
        {"nothing started here", with(State::none), none, false},
        {"started, the card missing from the import", with(State::Processing), none, true},
        {"started, not started in the import", with(State::Processing), with(State::none), true},
        {"in review, only processing in the import", with(State::InReview), with(State::Processing), true},
        {"the same stage", with(State::Verifying), with(State::Verifying), false},
        {"further along in the import", with(State::Processing), with(State::InReview), false},
        {"failed here after verifying, failed too", with(State::Failed), with(State::Failed), false},
        {"verifying here, failed in the import", with(State::Verifying), with(State::Failed), false},
        {"another kind's card in the import", with(State::Processing), with(State::Processing, CardsType::visa), true},
        {"another amount in the import", with(State::Processing), with(State::Processing, CardsType::paypal, 20), true},
        {"a state this game does not know", with(static_cast<State>(9)), none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order of the arguments matters: Processing here and InReview in the import is
        // progress, while the same two swapped is a step back.
        EXPECT_EQ(ProgressTransfer::UndoesACashOut(c.current, c.imported), c.undoes);
    }
}

} // namespace
