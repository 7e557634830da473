#include "game/cashout/ConfirmUI.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/cashout/CashOutWindow.h"
#include "game/cashout/FeedbackOutbox.h"
#include "game/cashout/rules/FeedbackRecord.h"
#include "game/common/utils/DateTimeUtils.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/TipWindow.h"

namespace {

constexpr int textBadAddress = 4;
constexpr int textAddressesDiffer = 5;
constexpr int textRequestSent = 7;
constexpr int textNotEnoughCash = 8;
constexpr float tipSeconds = 2.5f;

// The word characters are spelled out: what \w means under Unicode differs
// between library versions (marks and connector punctuation came late, other
// numbers are in), and these four are the ones an address may use.
constexpr std::string_view emailRun = "[\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}-]+";

// Runs joined by single dots on both sides (first.last, mail.example), and
// by a '+' before the '@' too (player+tag); never a separator at either end.
std::string EmailPatternText() {
    const std::string run(emailRun);
    return "^" + run + "(?:[.+]" + run + ")*@" + run + "(?:\\." + run + ")*\\.(com|net|org|edu|mil|tv|biz|info)$";
}

struct FreeCode {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

const pcre2_code* EmailPattern() {
    static const std::unique_ptr<pcre2_code, FreeCode> compiled = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // DOLLAR_ENDONLY: the whole text, not a text with a line break after it.
        std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
        const std::string pattern = EmailPatternText();
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), options, &error,
                                         &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            engine::Log::Error("ConfirmUI: the e-mail pattern does not compile: " +
                               std::string(reinterpret_cast<const char*>(message)));
        }
        return std::unique_ptr<pcre2_code, FreeCode>(code);
    }();
    return compiled.get();
}

void ShowTip(int textId) {
    if (TipWindow::Instance) {
        TipWindow::Instance->Show(ConfigExtension::ToMsg(textId), tipSeconds, {});
    } else {
        engine::Log::Warning("ConfirmUI: no tip window for text " + std::to_string(textId));
    }
}

// The designers' "{0}" filled with a text.
std::string FillFirst(std::string format, const std::string& value) {
    for (std::size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

void SetActive(const engine::Handle<engine::SceneObject>& node, bool value) {
    if (engine::SceneObject* go = node.Get()) go->SetActive(value);
}

} // namespace

ConfirmUI::ConfirmUI() {
    RegisterMessage("ClickEmailOK", [this](const std::string&) { ClickEmailOK(); });
    RegisterMessage("ClearTxt", [this](const std::string& argument) { ClearTxt(argument == "0" ? 0 : 1); });
    RegisterMessage("Close", [this](const std::string&) { Close(); });
}

void ConfirmUI::Fields(engine::FieldBinder& b) {
    b("window", window);
    b("image", image);
    b("money", money);
    b("getMoney", getMoney);
    b("inputField", inputField);
    b("inputField_confirm", inputField_confirm);
    b("emailGo", emailGo);
    b("scucessGo", scucessGo);
    b("timeCounter", timeCounter);
}

bool ConfirmUI::IsEmail(const std::string& inputData) {
    const pcre2_code* pattern = EmailPattern();
    if (!pattern) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern, nullptr);
    if (!match) return false;
    // Text that is not UTF-8 is refused by the match itself.
    int found =
        pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(inputData.data()), inputData.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return found > 0;
}

void ConfirmUI::Show(ExchangeCardData* cardData) {
    data = cardData;
    GetGameObject()->SetActive(true);
    SetActive(emailGo, true);
    SetActive(scucessGo, false);
    UpdateUI();
}

void ConfirmUI::UpdateUI() {
    if (!data) return;
    if (engine::Text* label = money.Get()) label->SetText(KestinCommon::NumberUtils::ToDollar(data->AwardsNum));
    if (engine::Image* picture = image.Get()) picture->SetPicture(CashOutWindow::CardPicture(data->type));
}

void ConfirmUI::ClickEmailOK() {
    ExchangeCardData* card = data;
    // Confirmed already (a second press, a form shown again): nothing more to take.
    if (!card || card->state != CardsExchangeState::none) return;
    std::string address = inputField ? inputField->GetText() : std::string();
    if (!IsEmail(address)) {
        ShowTip(textBadAddress);
        return;
    }
    std::string repeated = inputField_confirm ? inputField_confirm->GetText() : std::string();
    if (address != repeated) {
        ShowTip(textAddressesDiffer);
        return;
    }
    // The cash may have fallen since the card was chosen.
    if (!KestinCommon::NumberUtils::CanAfford(PlayerMananger::Instance().playerData().money, card->AwardsNum)) {
        ShowTip(textNotEnoughCash);
        return;
    }
    GameManager* root = GameManager::Instance;
    if (!root) {
        engine::Log::Error("ConfirmUI: no GameManager to take the cash; the exchange is not started");
        return;
    }

    // One confirmation, one outcome, wherever the game is stopped: the
    // request is written down as pending (never sent), then the record with
    // the started exchange is saved, and only then is the request released.
    // A start finding it pending sends it only if the saved record shows
    // the exchange.
    const std::int64_t now = engine::Clock::LocalTicks();
    FeedbackOutbox& outbox = FeedbackOutbox::Instance();
    std::optional<std::string> request =
        outbox.Prepare({card->type, card->AwardsNum, now, address}, FeedbackRecord::ToJson(address));
    if (!request) return; // logged; without its request the exchange does not start

    card->state = CardsExchangeState::Processing;
    card->tick = now;
    card->email = address;
    // Saves the record with the started exchange.
    root->AddMoney(-card->AwardsNum);
    outbox.Release(*request);

    SetActive(emailGo, false);
    SetActive(scucessGo, true);
    if (engine::Text* label = getMoney.Get()) {
        std::string amount = KestinCommon::NumberUtils::ToGeneral(card->AwardsNum);
        label->SetText(FillFirst(ConfigExtension::ToMsg(textRequestSent), amount));
    }
    if (TimeCounter* counter = timeCounter.Get()) {
        counter->doneAction = nullptr;
        counter->SetRemainSeconds(KestinCommon::DateTimeUtils::GetRemainSec(card->tick, card->day1));
    }
}

void ConfirmUI::ClearTxt(int index) {
    engine::InputField* field = index == 0 ? inputField.Get() : inputField_confirm.Get();
    if (field) field->SetText("");
}

void ConfirmUI::Close() {
    if (CashOutWindow* cashOutWindow = window.Get()) cashOutWindow->ShowRedeemUI();
}
