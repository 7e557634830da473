#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class FieldBinder;
class Image;
class InputField;
class Text;
} // namespace engine

struct ExchangeCardData;
class CashOutWindow;
class TimeCounter;

// The e-mail confirmation: a valid address typed twice starts the chosen
// exchange, takes its amount from the cash and sends the feedback record.
class ConfirmUI : public engine::Component {
public:
    engine::Handle<CashOutWindow> window;
    engine::Handle<engine::Image> image;
    engine::Handle<engine::Text> money;
    engine::Handle<engine::Text> getMoney;
    engine::Handle<engine::InputField> inputField;
    engine::Handle<engine::InputField> inputField_confirm;
    engine::Handle<engine::SceneObject> emailGo;
    engine::Handle<engine::SceneObject> scucessGo;
    engine::Handle<TimeCounter> timeCounter;
    // The stored record being confirmed, not owned.
    ExchangeCardData* data = nullptr;

    ConfirmUI();

    void Show(ExchangeCardData* cardData);
    void UpdateUI();
    // Starts the exchange only for a record still open and cash that covers
    // it at this moment: a second confirmation of the same record, or a
    // balance that fell since the card was chosen, changes nothing.
    void ClickEmailOK();
    // Word runs joined by single '.' or '+', '@', word runs joined by single
    // '.', then '.' and one of eight endings; word characters are letters,
    // nonspacing marks, decimal digits and connector punctuation of any
    // script, plus '-'. Case-sensitive, the whole text.
    static bool IsEmail(const std::string& inputData);
    // 0 empties the address, any other index its repetition.
    void ClearTxt(int index);
    void Close();

    void Fields(engine::FieldBinder& b) override;
};
