/*
 * Edits a single line of UTF-8 text with a caret counted in characters, not bytes. Typed, pasted,
 * assigned and loaded text all goes through Insert, which puts each character to Accepts before
 * storing it. User edits then reach Changed, which redraws and raises onValueChanged, while
 * Refresh alone redraws silently. Focus is held both here and in the input router, so activating
 * and deactivating call into each other and rely on the `focused` flag to stop the recursion.
 */
#include "engine/ui/InputField.h"

// Must come before the include: it maps the generic pcre2_ names to the 8-bit functions, which
// take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Time.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Utf8.h"

namespace engine {
namespace {

constexpr std::string_view emailSpecials = "!#$%&'*+-/=?^_`{|}~";

// A letter, nonspacing mark, decimal digit or connector punctuation of any
// script: the word characters an address may be made of, so a player can
// type the address in their own script. `piece` is one character's bytes;
// a stray or malformed sequence is no character at all. Compiled once.
bool IsWordCharacter(std::string_view piece) {
    struct Free {
        void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    };
    // Stays null if compiling fails, and then every character beyond ASCII is refused.
    static const std::unique_ptr<pcre2_code, Free> pattern = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const char* source = "[\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}]";
        // Anchored at both ends, the class must cover the whole piece. In UTF mode the match also
        // checks the bytes and returns a negative error for a malformed sequence.
        std::uint32_t options = PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, options, &error,
                                         &offset, nullptr);
        return std::unique_ptr<pcre2_code, Free>(code);
    }();
    if (!pattern) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern.get(), nullptr);
    if (!match) return false;
    int found =
        pcre2_match(pattern.get(), reinterpret_cast<PCRE2_SPTR>(piece.data()), piece.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return found > 0;
}

// Turns a caret index into a byte offset, clamped to the string at both ends. In "aéb" characters
// start at bytes 0, 1 and 3, so index 2 gives 3 and index 3 gives the size, 4.
std::size_t ByteOffset(const std::string& s, int index) {
    auto starts = utf8::Starts(s);
    if (index <= 0) return 0;
    if (static_cast<std::size_t>(index) >= starts.size()) return s.size();
    return starts[static_cast<std::size_t>(index)];
}

} // namespace

void InputField::Awake() { Refresh(); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::Update() {
    if (!focused) return;
    blinkClock += Time::UnscaledDeltaTime();
    Refresh();
}

void InputField::SetInteractable(bool value) {
    interactable = value;
    if (!interactable) DeactivateInputField();
}

void InputField::SetText(const std::string& value) {
    // Compared after filtering, so a value that leaves the same text behind raises no event.
    std::string before = text;
    SetTextWithoutNotify(value);
    if (text != before) onValueChanged.Invoke(text);
}

// Inserting into an empty text applies the limit afresh and leaves the caret after the last
// character accepted.
void InputField::SetTextWithoutNotify(const std::string& value) {
    text.clear();
    caret = 0;
    Insert(value);
    Refresh();
}

void InputField::SetCaretPosition(int value) {
    caret = std::clamp(value, 0, static_cast<int>(utf8::Length(text)));
    blinkClock = 0;
    Refresh();
}

void InputField::ActivateInputField() {
    if (focused || !interactable || !IsActiveAndEnabled()) return;
    // Set before SetFocus, which calls back into this method; the guard above then ends the second
    // call.
    focused = true;
    textAtFocus = text;
    caret = static_cast<int>(utf8::Length(text));
    blinkClock = 0;
    if (UISystem* ui = UISystem::Current()) ui->Input().SetFocus(this);
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Cleared first, because SetFocus(nullptr) deactivates this field again and must find nothing
    // left to do. When focus has already moved to another field, the check below leaves that one
    // alone.
    focused = false;
    if (UISystem* ui = UISystem::Current(); ui && ui->Input().Focused() == this) ui->Input().SetFocus(nullptr);
    Refresh();
    // Raised last, so a handler sees the field already unfocused and redrawn.
    onEndEdit.Invoke(text);
}

void InputField::OnTextInput(const std::string& utf8Text) {
    if (!focused) return;
    if (Insert(utf8Text)) Changed();
}

void InputField::Paste(const std::string& utf8Text) { OnTextInput(utf8Text); }

void InputField::OnKey(Key key) {
    if (!focused) return;
    int length = static_cast<int>(utf8::Length(text));
    switch (key) {
    case Key::Backspace:
        if (caret > 0) {
            // Removes a whole character, however many bytes it has: with the caret at 2 in "aéb",
            // bytes 1 to 3 go.
            std::size_t from = ByteOffset(text, caret - 1), to = ByteOffset(text, caret);
            text.erase(from, to - from);
            --caret;
            Changed();
        }
        break;
    case Key::Delete:
        if (caret < length) {
            std::size_t from = ByteOffset(text, caret), to = ByteOffset(text, caret + 1);
            text.erase(from, to - from);
            Changed();
        }
        break;
    case Key::Left: SetCaretPosition(caret - 1); break;
    case Key::Right: SetCaretPosition(caret + 1); break;
    case Key::Home: SetCaretPosition(0); break;
    case Key::End: SetCaretPosition(length); break;
    case Key::Enter: DeactivateInputField(); break;
    case Key::Escape:
        // Listeners hear of the restored text through onValueChanged before onEndEdit, and only if
        // the edit had changed something.
        if (text != textAtFocus) {
            text = textAtFocus;
            caret = static_cast<int>(utf8::Length(text));
            Changed();
        }
        DeactivateInputField();
        break;
    default: break; // not an editing key
    }
}

bool InputField::Accepts(char32_t c, std::string_view piece, std::string_view before, std::string_view after) const {
    // One line: no line breaks, tabs or other control characters.
    if (c < 0x20 || c == 0x7F) return false;
    if (contentType == ContentType::Standard) return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c >= 0x80) return IsWordCharacter(piece);
    if (c == '@') return text.find('@') == std::string::npos;
    // Both neighbours count, since the caret may stand inside the text: in "a.b" a dot is refused
    // at caret 1 and at caret 2.
    if (c == '.') return (before.empty() || before.back() != '.') && (after.empty() || after.front() != '.');
    return c < 0x80 && emailSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

bool InputField::Insert(std::string_view input) {
    bool any = false;
    std::size_t i = 0;
    while (i < input.size()) {
        std::size_t length = 1;
        char32_t c = utf8::Decode(input, i, length);
        std::string_view piece = input.substr(i, length);
        i += length;
        // Stops at the limit rather than skipping: with a limit of 3, pasting "abcd" into an empty
        // field keeps "abc". Text already there is never cut.
        if (characterLimit > 0 && static_cast<int>(utf8::Length(text)) >= characterLimit) break;
        // Worked out anew for each character, as the previous insertion moved the caret.
        std::size_t at = ByteOffset(text, caret);
        if (!Accepts(c, piece, std::string_view(text).substr(0, at), std::string_view(text).substr(at))) continue;
        text.insert(at, piece);
        ++caret;
        any = true;
    }
    return any;
}

void InputField::Changed() {
    blinkClock = 0;
    Refresh();
    onValueChanged.Invoke(text);
}

void InputField::Refresh() {
    if (Text* shown = textComponent.Get()) {
        // What was typed is shown as typed, tags and all.
        shown->SetRichText(false);
        shown->SetText(text);
        // Shown for the first half of each second: on at 0.3, off at 0.7, on at 1.2. Edits and
        // caret moves reset the clock, so the caret shows at once.
        bool blinkOn = std::fmod(blinkClock, 1.0) < 0.5;
        shown->SetCaret(focused && blinkOn ? caret : -1);
    }
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text.empty());
}

void InputField::OnPointerClick(const PointerEvent&) { ActivateInputField(); }

void InputField::Fields(FieldBinder& b) {
    b("textComponent", textComponent);
    b("placeholder", placeholder);
    b("characterLimit", characterLimit);
    b("contentType", contentType);
    b("interactable", interactable);
    // Bound through a copy so that loaded text passes the filter. The limit and content type are
    // bound above for that reason, and no change event is raised.
    std::string initial = text;
    b("text", initial);
    if (initial != text) SetTextWithoutNotify(initial);
}

} // namespace engine
