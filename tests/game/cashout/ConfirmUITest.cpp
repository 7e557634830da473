#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "CashOutWorld.h"
#include "engine/core/Clock.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Utf8.h"
#include "game/cashout/ConfirmUI.h"

namespace cashouttest {
namespace {

constexpr const char* form = "CashOutWindow//confirmUI/emailGo";
constexpr const char* success = "CashOutWindow//confirmUI/scucessGo";
const std::string address = std::string(form) + "/inputField_box/inputField";
const std::string repeated = std::string(form) + "/inputField_confirm_box/inputField_confirm";

// The confirmation of the first PayPal card ($1000) of the $1200 player.
class ConfirmTest : public CashOutWorld {
protected:
    // Needs the base fixture's $1200, and tests that want another amount change it once the form
    // is up. The final assertion stops a test whose form did not appear before it types into
    // nothing.
    void SetUp() override {
        CashOutWorld::SetUp();
        ASSERT_TRUE(Open());
        Choose("paypal");
        Redeem(0);
        ASSERT_TRUE(Shows(form));
    }
    // A reference to the stored record, so what the panel writes on confirming can be read through
    // it without looking the record up again.
    ExchangeCardData& Paypal1000() { return Card(CardsType::paypal, 1000); }
    // The click gives the field the focus, and the text then goes through the input system as
    // typing would. This way the field's own filtering is part of the test.
    void Type(const std::string& path, const std::string& text) {
        game.Click(path);
        engine::UISystem::Of(*game.world.engine).Input().TextInput(text);
    }
    // Fields keep their text between showings, so both are emptied first; otherwise a second Fill
    // in the same test could mix with the first one's text.
    void Fill(const std::string& first, const std::string& second) {
        game.Get<engine::InputField>(address)->SetText("");
        game.Get<engine::InputField>(repeated)->SetText("");
        Type(address, first);
        Type(repeated, second);
    }
    void Confirm() { game.Click(std::string(form) + "/btn_ok"); }
    nlohmann::json Saved() { return nlohmann::json::parse(game.world.data.Read("PlayerData.json")); }
};

TEST_F(ConfirmTest, APayPalCardConfirmedWith1200LeavesTheRestAndStartsProcessing) {
    EXPECT_EQ(game.TextOf(std::string(form) + "/money"), "$1000");
    EXPECT_EQ(PicturePath(std::string(form) + "/card"), "CashOutCards/paypal.svg");
    EXPECT_FALSE(Shows(success));

    Fill("ann_lee@mail.com", "ann_lee@mail.com");
    Confirm();
    ExchangeCardData& card = Paypal1000();
    EXPECT_EQ(card.state, CardsExchangeState::Processing);
    // Exact equality holds only as long as the clock does not move between the confirmation and
    // this check.
    EXPECT_EQ(card.tick, engine::Clock::LocalTicks());
    EXPECT_EQ(card.email, "ann_lee@mail.com");
    EXPECT_DOUBLE_EQ(game.Player().money, 200);
    EXPECT_EQ(game.TextOf("CashOutWindow//moneyBar/currMoney"), "$200");
    // Read back from storage to show that the confirmation saved by itself: cash, state and
    // address must have been written together. Index 0 is the $1000 paypal record.
    nlohmann::json saved = Saved();
    EXPECT_DOUBLE_EQ(saved["money"].get<double>(), 200);
    EXPECT_EQ(saved["exchangeCardData"][0]["state"].get<int>(), static_cast<int>(CardsExchangeState::Processing));
    EXPECT_EQ(saved["exchangeCardData"][0]["email"].get<std::string>(), "ann_lee@mail.com");

    EXPECT_FALSE(Shows(form));
    EXPECT_TRUE(Shows(success));
    std::string message = ConfigExtension::ToMsg(7);
    // Text 7 must contain {0}. If the placeholder were missing, find would return npos and replace
    // would throw std::out_of_range.
    message.replace(message.find("{0}"), 3, "1000");
    EXPECT_EQ(game.TextOf(std::string(success) + "/getMoney"), message);
    EXPECT_EQ(game.TextOf(std::string(success) + "/time"), "72:00:00") << "the whole processing stage";

    game.Click(std::string(success) + "/btn_done");
    EXPECT_TRUE(Shows("CashOutWindow//redeemUI"));
    EXPECT_TRUE(Shows(Item(0) + "/stateProcessing"));
    EXPECT_EQ(game.TextOf(Item(0) + "/stateProcessing/bar/Processing_jindu"), "0/20");
    EXPECT_EQ(game.TextOf(Item(0) + "/stateProcessing/Processing_Time"), "72:00:00");
}

TEST_F(ConfirmTest, ASecondConfirmationTakesNothingMore) {
    // With 2500 a repeated deduction would go through and leave 500, so the expected 1500 shows
    // that the record's state stops it and not a lack of cash.
    game.Player().money = 2500; // enough for the card twice over
    Fill("ann@mail.com", "ann@mail.com");
    Confirm();
    ExchangeCardData& card = Paypal1000();
    ASSERT_EQ(card.state, CardsExchangeState::Processing);
    const std::int64_t started = card.tick;
    // Moves the clock on by a minute, so a stage started again would get a different tick from the
    // one remembered.
    engine::Clock::Advance(60);

    CashOutWindow* cashOut = Window();
    ASSERT_NE(cashOut, nullptr);
    ConfirmUI* confirm = cashOut->confirmUI.Get();
    // The form is hidden after the first confirmation, so its button cannot be clicked and the
    // handler is called directly.
    confirm->ClickEmailOK();      // a double press
    Window()->ShowConfirm(&card); // or the form shown again for the same card
    ASSERT_TRUE(Shows(form));
    // A different address is typed the second time, so an overwritten record would show bob
    // instead of ann.
    Fill("bob@mail.com", "bob@mail.com");
    Confirm();

    EXPECT_DOUBLE_EQ(game.Player().money, 1500);
    EXPECT_EQ(card.state, CardsExchangeState::Processing);
    EXPECT_EQ(card.tick, started) << "the stage is not restarted";
    EXPECT_EQ(card.email, "ann@mail.com");
    EXPECT_DOUBLE_EQ(Saved()["money"].get<double>(), 1500);
}

// Without its request on disk the exchange must not start: the cash and
// the card stay as they were, and the form stays for another try.
TEST_F(ConfirmTest, AConfirmationWhoseRequestCannotBeWrittenDownChangesNothing) {
    const std::filesystem::path outbox = game.world.data.path / "outbox";
    std::filesystem::remove_all(outbox);
    std::ofstream(outbox) << "not a folder";
    Fill("ann@mail.com", "ann@mail.com");
    Confirm();
    ExchangeCardData& card = Paypal1000();
    EXPECT_EQ(card.state, CardsExchangeState::none);
    EXPECT_EQ(card.email, "");
    EXPECT_DOUBLE_EQ(game.Player().money, 1200);
    EXPECT_TRUE(Shows(form));
    EXPECT_FALSE(Shows(success));
    EXPECT_TRUE(game.world.Logged("could not write the request down", engine::LogKind::Error));
}

// One refused confirmation: what is typed in both fields, the cash at that moment, and the id of
// the text the tip must show.
struct Refusal {
    const char* name;
    const char* typed;
    const char* again;
    double cashNow; // the cash when the player confirms
    int text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

// ConfirmTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ConfirmRefusal : public ConfirmTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ConfirmRefusal, ShowsWhyAndChangesNothing) {
    const Refusal& r = GetParam();
    // Set after the form is open, so the amount is judged at confirmation and not at the earlier
    // choice of the card.
    game.Player().money = r.cashNow;
    Fill(r.typed, r.again);
    Confirm();
    EXPECT_TRUE(TipShows(r.text));
    ExchangeCardData& card = Paypal1000();
    EXPECT_EQ(card.state, CardsExchangeState::none);
    EXPECT_EQ(card.tick, 0);
    EXPECT_EQ(card.email, "");
    EXPECT_DOUBLE_EQ(game.Player().money, r.cashNow);
    EXPECT_TRUE(Shows(form));
    EXPECT_FALSE(Shows(success));
}

INSTANTIATE_TEST_SUITE_P(Form, ConfirmRefusal,
                         ::testing::Values(Refusal{"NotAnAddress", "ann.@mail.com", "ann.@mail.com", 1200, 4},
                                           Refusal{"Empty", "", "", 1200, 4},
                                           Refusal{"DifferentCase", "ann@mail.com", "Ann@mail.com", 1200, 5},
                                           Refusal{"Different", "ann@mail.com", "ann@mail.net", 1200, 5},
                                           // Spent elsewhere since the card was chosen.
                                           Refusal{"CashFellSinceTheChoice", "ann@mail.com", "ann@mail.com", 999.99,
                                                   8}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ConfirmTest, EachClearButtonEmptiesItsOwnField) {
    Fill("ann@mail.com", "ann@mail.com");
    // The second field is cleared first and the first one checked in between. Two buttons wired to
    // the same field, or one that empties both, would fail here.
    game.Click(std::string(form) + "/inputField_confirm_box/btn_clear");
    EXPECT_EQ(game.Get<engine::InputField>(address)->GetText(), "ann@mail.com");
    EXPECT_EQ(game.Get<engine::InputField>(repeated)->GetText(), "");
    game.Click(std::string(form) + "/inputField_box/btn_clear");
    EXPECT_EQ(game.Get<engine::InputField>(address)->GetText(), "");

    // What was typed stays until cleared, also across showings.
    Fill("ann@mail.com", "ann@mail.com");
    game.Click("CashOutWindow//confirmUI/btn_back");
    EXPECT_TRUE(Shows("CashOutWindow//redeemUI"));
    Redeem(0);
    EXPECT_EQ(game.Get<engine::InputField>(repeated)->GetText(), "ann@mail.com");
}

TEST(ConfirmUIIsEmail, TakesDottedWordRunsEachSideAndAListedEnding) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        // One run each side, as always taken.
        {"ann@mail.com", true},
        {"ann_lee-1@my-mail_2.info", true},
        {"a@b.net", true},
        {"a@b.org", true},
        {"a@b.edu", true},
        {"a@b.mil", true},
        {"a@b.tv", true},
        {"a@b.biz", true},
        {"пётр@почта.com", true},
        {"用户@例子.net", true},
        {"नमस्ते@x.org", true},    // letters and nonspacing marks
        {"e\u0301@x.com", true}, // a combining accent
        {"٣٤@x.edu", true},      // Arabic-Indic digits
        {"a\u203fb@x.tv", true}, // connector punctuation
        {"-@-.com", true},
        // Ordinary addresses: dots in either part, a tag before the '@'.
        {"first.last@gmail.com", true},
        {"player@mail.example.com", true},
        {"player+tag@example.com", true},
        {"a.b.c@x.y.z.org", true},
        {"first.last+news.2@mail.co.com", true},
        {"a+b+c@x.com", true},
        {"ann-lee.x_1@sub-1.my_mail.info", true},
        {"пётр.иванов@почта.пример.com", true},
        {"a@com.com", true},
        // Dots and tags at the ends or doubled.
        {".ann@mail.com", false},
        {"ann.@mail.com", false},
        {"ann..lee@mail.com", false},
        {"ann@.mail.com", false},
        {"ann@mail..com", false},
        {"ann@mail.com.", false},
        {"ann@mail.example..com", false},
        {"+ann@mail.com", false},
        {"ann+@mail.com", false},
        {"ann++x@mail.com", false},
        {"ann.+x@mail.com", false},
        {"ann+.x@mail.com", false},
        {"ann@mail+x.com", false}, // no tag in the domain
        {"ann@x+mail.example.com", false},
        // The endings.
        {"ann@mail.COM", false},
        {"ann@mail.Com", false},
        {"ann@mail", false},
        {"ann@com", false},
        {"ann@mail.io", false},
        {"ann@mail.comx", false},
        {"ann@mail.com.io", false},
        {"ann@mail.co", false},
        // Empty parts, spaces, two '@'.
        {"@mail.com", false},
        {"ann@.com", false},
        {"ann@", false},
        {"@", false},
        {"", false},
        {"ann@mail.com\n", false},
        {"ann@mail.com ", false},
        {" ann@mail.com", false},
        {"an n@mail.com", false},
        {"ann@ma il.com", false},
        {"ann.\tlee@mail.com", false},
        {"ann@lee@mail.com", false},
        {"ann@@mail.com", false},
        {"ann.x@lee.y@mail.com", false},
        // Characters outside the four kinds.
        {"²@x.com", false},  // another kind of number
        {"कि@x.com", false}, // a spacing mark
        {"a!b@x.com", false},
        {"a\xff@x.com", false}, // not UTF-8
        {"a.b\xc3@x.com", false},
        {"a@x.\xe2\x82"
         "com",
         false}, // a cut-off character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConfirmUI::IsEmail(c.text), c.ok);
    }
}

// The form takes what the check takes: a dotted, tagged address starts the
// exchange like any other.
TEST_F(ConfirmTest, ADottedTaggedAddressIsConfirmed) {
    Fill("first.last+tag@mail.example.com", "first.last+tag@mail.example.com");
    Confirm();
    ExchangeCardData& card = Paypal1000();
    EXPECT_EQ(card.state, CardsExchangeState::Processing);
    EXPECT_EQ(card.email, "first.last+tag@mail.example.com");
    EXPECT_DOUBLE_EQ(game.Player().money, 200);
    EXPECT_TRUE(Shows(success));
}

// The e-mail fields must not keep a player from typing an address the check
// would take.
TEST(ConfirmUIIsEmail, EveryCharacterItTakesCanBeTypedIntoAnEmailField) {
    engine::InputField field;
    field.contentType = engine::InputField::ContentType::EmailAddress;
    int taken = 0;
    for (char32_t c = 0x21; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Between two letters, where a separator may stand too.
        std::string word = "a";
        engine::utf8::Append(word, c);
        std::string text = word + "a@b.com";
        if (!ConfirmUI::IsEmail(text)) continue;
        ++taken;
        field.SetText(text);
        if (field.GetText() != text)
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " is dropped";
    }
    EXPECT_GT(taken, 100000) << "letters of every script";
}

} // namespace
} // namespace cashouttest
