#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Event.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Object.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

namespace engine {

// A one-line text box. A click focuses it; while focused it takes typed
// text, editing keys and pasted text from the platform (through the input
// router). Enter or a press elsewhere ends the edit, Escape ends it and puts
// back the text it started with.
class InputField : public Component, public IPointerClickHandler {
public:
    // EmailAddress keeps what an address may hold: letters, marks, digits and
    // connector punctuation of every script, the ASCII specials, one '@' and
    // no two dots in a row.
    enum class ContentType { Standard, EmailAddress };

    Handle<Text> textComponent;
    Handle<Graphic> placeholder; // enabled only while the text is empty
    int characterLimit = 0;      // 0: none; counted in characters
    ContentType contentType = ContentType::Standard;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& GetText() const { return text; }
    // Goes through the same filter as typing (limit, content type).
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);

    // In characters from the start.
    int CaretPosition() const { return caret; }
    void SetCaretPosition(int value);

    bool IsFocused() const { return focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // Platform text input, only while focused.
    void OnTextInput(const std::string& utf8);
    void OnKey(Key key);
    void Paste(const std::string& utf8);

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerClick(const PointerEvent& e) override;
    void Fields(FieldBinder& b) override;

private:
    // Inserts at the caret what the filter lets through; true if anything was.
    bool Insert(std::string_view utf8);
    // `piece` is the character's own bytes.
    bool Accepts(char32_t c, std::string_view piece, std::string_view before, std::string_view after) const;
    void Changed();
    void Refresh();

    std::string text;
    std::string textAtFocus;
    int caret = 0;
    bool focused = false;
    bool interactable = true;
    double blinkClock = 0;
};

template <>
struct EnumNames<InputField::ContentType> {
    static constexpr std::array<std::pair<std::string_view, InputField::ContentType>, 2> entries{{
        {"Standard", InputField::ContentType::Standard},
        {"EmailAddress", InputField::ContentType::EmailAddress},
    }};
};

} // namespace engine
