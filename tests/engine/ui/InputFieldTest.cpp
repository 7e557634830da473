/*
 * Drives a single-line input field through the input system and checks its text, caret, focus,
 * filtering and change signals. The fixture builds a box with a text and a placeholder below it,
 * wires them to the field and records what onValueChanged and onEndEdit report. Typing and keys go
 * to whichever field has focus, so the tests call Focus(), which is a click on the field's centre,
 * before they type.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextMeasure.h"

using namespace uitest;
using engine::InputField;
using engine::Key;

namespace {

class InputFieldTest : public UiWorld {
public:
    InputFieldTest() {
        // The image gives the field a graphic that can catch the pointer, without which a click
        // would have nothing to hit.
        SceneObject* box = AddImage("box", {0, 0}, {400, 60})->GetGameObject();
        field = box->AddComponent<InputField>();
        text = Node("text", {0, 0}, {380, 50}, box)->AddComponent<engine::Text>();
        text->SetRaycastTarget(false);
        hint = Node("hint", {0, 0}, {380, 50}, box)->AddComponent<engine::Text>();
        hint->SetText("Enter your e-mail");
        field->textComponent = engine::Handle<engine::Text>(text);
        field->placeholder = engine::Handle<engine::Graphic>(hint);
        // The two lists keep the order and number of signals, so tests can also show that
        // something was not reported.
        field->onValueChanged.Connect([this](const std::string& v) { changes.push_back(v); }).Detach();
        field->onEndEdit.Connect([this](const std::string& v) { ends.push_back(v); }).Detach();
        Frame();
    }
    // A focused field still ends its edit when the scene goes, after these
    // members are gone.
    ~InputFieldTest() override {
        field->onValueChanged.Clear();
        field->onEndEdit.Clear();
    }
    void Focus() { ui.Input().ClickCentre(field->GetGameObject()); }

    InputField* field = nullptr;
    engine::Text* text = nullptr;
    engine::Text* hint = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingNeedsFocusFromAClick) {
    ui.Input().TextInput("x");
    EXPECT_EQ(field->GetText(), "");
    Focus();
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(ui.Input().Focused(), field);
    ui.Input().TextInput("ab");
    ui.Input().TextInput("c");
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(text->GetText(), "abc");
    EXPECT_FALSE(hint->Enabled()) << "the placeholder goes once there is text";
    // One entry is recorded per accepted input, with the full text after it. The "x" typed before
    // the focus leaves no entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc"}));
}

TEST_F(InputFieldTest, EditingKeysWorkAtTheCaret) {
    Focus();
    ui.Input().TextInput("héllo");
    // Positions count characters and not bytes: "é" takes two bytes in UTF-8, yet the caret stands
    // at 5 and not 6.
    EXPECT_EQ(field->CaretPosition(), 5);
    ui.Input().KeyPress(Key::Left);
    ui.Input().KeyPress(Key::Left);
    // Two steps left bring the caret from 5 to 3, so Backspace removes the first "l" and leaves
    // the caret at 2.
    ui.Input().KeyPress(Key::Backspace);
    EXPECT_EQ(field->GetText(), "hélo");
    ui.Input().KeyPress(Key::Home);
    ui.Input().KeyPress(Key::Delete);
    EXPECT_EQ(field->GetText(), "élo");
    // Home left the caret at 0, so one step right puts it behind the whole "é", where the "!" is
    // inserted.
    ui.Input().KeyPress(Key::Right);
    ui.Input().TextInput("!");
    EXPECT_EQ(field->GetText(), "é!lo");
    ui.Input().KeyPress(Key::End);
    // Four characters are left, so the remaining presses hit an empty text and must do nothing.
    for (int i = 0; i < 10; ++i) ui.Input().KeyPress(Key::Backspace);
    EXPECT_EQ(field->GetText(), "");
    EXPECT_TRUE(hint->Enabled());
    ui.Input().KeyPress(Key::Home);
    ui.Input().KeyPress(Key::Backspace);
    EXPECT_EQ(field->CaretPosition(), 0);
}

TEST_F(InputFieldTest, PasteAndLimitCountCharacters) {
    field->characterLimit = 5;
    Focus();
    // Without the break and the tab this is "abcdéfgh", and the limit of 5 keeps "abcdé". A limit
    // in bytes would have cut the "é" in half.
    ui.Input().Paste("ab\ncdé\tfgh");
    EXPECT_EQ(field->GetText(), "abcdé") << "one line: breaks and tabs go, the limit cuts the rest";
    ui.Input().TextInput("z");
    EXPECT_EQ(field->GetText(), "abcdé");
    // The whole paste counts as one change, and the refused "z" adds none.
    EXPECT_EQ(changes.size(), 1u) << "a refused key changes nothing";
    field->SetText("0123456789");
    EXPECT_EQ(field->GetText(), "01234") << "set text keeps to the limit too";
}

// What is typed and what the field keeps of it; equal strings mean that nothing is filtered.
struct EmailCase {
    const char* typed;
    const char* kept;
};

class EmailFieldTest : public InputFieldTest, public ::testing::WithParamInterface<EmailCase> {};

TEST_P(EmailFieldTest, KeepsOnlyWhatAnAddressMayHold) {
    field->contentType = InputField::ContentType::EmailAddress;
    Focus();
    // The filter drops single characters and keeps going: "a@b@c" loses its second "@" and becomes
    // "a@bc", and "a..b" loses the repeated dot.
    ui.Input().TextInput(GetParam().typed);
    EXPECT_EQ(field->GetText(), GetParam().kept);
}

// Every script's letters, nonspacing marks, decimal digits and connector
// punctuation stay, as the address check accepts them; other symbols,
// spacing marks, spaces and broken bytes go.
INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailFieldTest,
    ::testing::Values(EmailCase{"ann.lee+x@mail.com", "ann.lee+x@mail.com"}, EmailCase{"a@b@c", "a@bc"},
                      EmailCase{"a..b", "a.b"}, EmailCase{"my name@x", "myname@x"}, EmailCase{"ü<a>", "üa"},
                      EmailCase{"o'neil_1~{}|", "o'neil_1~{}|"}, EmailCase{"пётр@почта.com", "пётр@почта.com"},
                      EmailCase{"用户@例子.com", "用户@例子.com"},
                      EmailCase{"नमस्ते@x.com", "नमस्ते@x.com"},       // letters and nonspacing marks
                      EmailCase{"e\u0301@x.com", "e\u0301@x.com"}, // a combining accent
                      EmailCase{"٣٤@x.com", "٣٤@x.com"},           // Arabic-Indic digits
                      EmailCase{"a\u203fb", "a\u203fb"},           // connector punctuation
                      EmailCase{"a€²☺\u00a0b—c", "abc"},           // symbols, other numbers, no-break space, dash
                      EmailCase{"कि", "क"},                        // a spacing mark
                      EmailCase{"a\xe9"
                                "b\xcc",
                                "ab"})); // stray bytes

TEST_F(InputFieldTest, EditEndsOnEnterOnAPressElsewhereAndEscapePutsTheTextBack) {
    int clicks = 0;
    AddButton("ok", {0, -300}, {200, 80}, clicks);
    Frame();
    Focus();
    ui.Input().TextInput("one");
    ui.Input().KeyPress(Key::Enter);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"one"}));
    // With the focus gone, typed text has nowhere to go and the field keeps "one".
    ui.Input().TextInput("lost");
    EXPECT_EQ(field->GetText(), "one");

    Focus();
    ui.Input().TextInput("two");
    // This one click does two things: the press outside ends the edit, and the button still gets
    // its click.
    ui.Input().Click({0, -300});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends.back(), "onetwo");

    Focus();
    ui.Input().TextInput("three");
    // Escape restores the text as it was when this edit began, "onetwo", and not the empty text of
    // the start. The end of the edit is still reported, with the restored text.
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(field->GetText(), "onetwo");
    EXPECT_EQ(ends.back(), "onetwo");

    // Clicking the focused field again keeps the edit going.
    Focus();
    Focus();
    EXPECT_TRUE(field->IsFocused());
    // The three entries come from Enter, the click elsewhere and Escape; the second click on the
    // focused field adds none.
    EXPECT_EQ(ends.size(), 3u);
}

TEST_F(InputFieldTest, FocusedFieldDrawsACaretThatBlinks) {
    Focus();
    ui.Input().TextInput("ab");
    Frame();
    // The placeholder is switched off once there is text, so it does not count here.
    ASSERT_EQ(ui.LastDrawList().items.size(), 3u) << "box, text and caret";
    const auto& caret = ui.LastDrawList().items.back();
    EXPECT_EQ(caret.kind, engine::DrawItem::Kind::Quad);
    // The caret stands at the left edge of the text's rect plus the width of "ab". The 24 has to
    // match the font size the text has by default, since the fixture sets none.
    EXPECT_FLOAT_EQ(caret.rect.min.x,
                    text->GetTransform().Rect().min.x + engine::GetTextMeasurer().Measure("ab", 24, 0).x);
    Frame(40);
    EXPECT_EQ(ui.LastDrawList().items.size(), 2u) << "off for half a second";
    ui.Input().KeyPress(Key::Enter);
    Frame(40);
    // After Enter the field has no focus, so box and text remain and the caret must not blink
    // back.
    EXPECT_EQ(ui.LastDrawList().items.size(), 2u);
}

TEST_F(InputFieldTest, AnotherFieldTakesFocusAndASecondEndsTheFirst) {
    auto* other = AddImage("other", {0, 200}, {400, 60})->GetGameObject()->AddComponent<InputField>();
    Frame();
    Focus();
    ui.Input().ClickCentre(other->GetGameObject());
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(other->IsFocused());
    EXPECT_EQ(ui.Input().Focused(), other);
    // Moving the focus ends the first field's edit exactly once, although nothing was typed.
    EXPECT_EQ(ends.size(), 1u);
    other->GetGameObject()->SetActive(false);
    // Deactivating the focused field clears the focus at once, with no frame in between.
    EXPECT_EQ(ui.Input().Focused(), nullptr);
}

} // namespace
