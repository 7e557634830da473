#include "game/cashout/CardUIItem.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cashout/CashOutWindow.h"
#include "game/cashout/rules/ExchangeCardsModule.h"
#include "game/common/utils/DateTimeUtils.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/TipWindow.h"

namespace {

constexpr int textNotEnoughCash = 8;
constexpr int textVideosToWatch = 6;
constexpr int textReadyToRedeem = 10;
constexpr int textMoreToGo = 11;
constexpr float tipSeconds = 2.5f;

void SetActive(const engine::Handle<engine::SceneObject>& node, bool value) {
    if (engine::SceneObject* go = node.Get()) go->SetActive(value);
}

// The designers' "{0}" filled with a text.
std::string FillFirst(std::string format, const std::string& value) {
    for (std::size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

} // namespace

CardUIItem::CardUIItem() {
    RegisterMessage("RedeemClick", [this](const std::string&) { RedeemClick(); });
}

// The record pointer is not bound here, since Set supplies it at run time. Set also replaces the
// bound cashOutWindow.
void CardUIItem::Fields(engine::FieldBinder& b) {
    b("stateNone", stateNone);
    b("stateProcessing", stateProcessing);
    b("stateVerifying", stateVerifying);
    b("stateInReview", stateInReview);
    b("stateFailed", stateFailed);
    b("img_type", img_type);
    b("money", money);
    b("RedeemBtn", RedeemBtn);
    b("Processing_jindu", Processing_jindu);
    b("Verifying_jindu", Verifying_jindu);
    b("Processing_adnum", Processing_adnum);
    b("Verifying_adnum", Verifying_adnum);
    b("Processing_img", Processing_img);
    b("Verifying_img", Verifying_img);
    b("Processing_Time", Processing_Time);
    b("Verifying_Time", Verifying_Time);
    b("cashOutWindow", cashOutWindow);
}

// Each callback is dropped before its counter stops, so stopping cannot end a stage.
void CardUIItem::StopCounters() {
    for (TimeCounter* counter : {Processing_Time.Get(), Verifying_Time.Get()}) {
        if (!counter) continue;
        counter->doneAction = nullptr;
        counter->StopWithString("");
    }
}

void CardUIItem::Set(ExchangeCardData* record, CashOutWindow* window) {
    StopCounters();
    data = record;
    cashOutWindow = engine::Handle<CashOutWindow>(window);
    UpdateUI();
}

// From here on UpdateUI, Advance and RedeemClick return at once, until Set binds a record again.
void CardUIItem::Unbind() {
    StopCounters();
    data = nullptr;
}

bool CardUIItem::Advance() {
    ExchangeCardData* card = data;
    if (!card) return false;
    CardsExchangeState before = card->state;
    // UpdateState edits the record in place, so a move is detected by comparing the state before
    // and after.
    ExchangeCardsModule::UpdateState(*card);
    if (card->state == before) return false;
    if (GameManager* root = GameManager::Instance) {
        root->NoticeUpdate();
    } else {
        // With no GameManager there is nobody to notify, but the new state must still be saved.
        PlayerMananger::Instance().Save();
    }
    return true;
}

void CardUIItem::ProcessingComplete() {
    Advance();
    // Redraws even when the record did not move, so the progress and the countdown are set afresh
    // from the record.
    UpdateUI();
}

void CardUIItem::VerifyingComplete() {
    Advance();
    UpdateUI();
}

void CardUIItem::UpdateUI() {
    ExchangeCardData* card = data;
    if (!card) return;
    // A stage that is over ends before anything is shown; a record whose
    // two stages have both passed moves on twice.
    while (Advance()) {}
    StopCounters();

    SetActive(stateNone, card->state == CardsExchangeState::none);
    SetActive(stateProcessing, card->state == CardsExchangeState::Processing);
    SetActive(stateVerifying, card->state == CardsExchangeState::Verifying);
    SetActive(stateInReview, card->state == CardsExchangeState::InReview);
    SetActive(stateFailed, card->state == CardsExchangeState::Failed);
    if (engine::Text* label = money.Get()) label->SetText(KestinCommon::NumberUtils::ToDollar(card->AwardsNum));
    if (engine::Image* picture = img_type.Get()) picture->SetPicture(CashOutWindow::CardPicture(card->type));
    if (card->state == CardsExchangeState::none) ShowWhatIsMissing(*card);

    using KestinCommon::DateTimeUtils;
    if (card->state == CardsExchangeState::Verifying) {
        ShowStage(Verifying_adnum.Get(), Verifying_jindu.Get(), Verifying_img.Get(), Verifying_Time.Get(),
                  card->currAdNumVerifying, card->adNumVerifying, DateTimeUtils::GetRemainSec(card->tick, card->day2),
                  &CardUIItem::VerifyingComplete);
    } else if (card->state == CardsExchangeState::Processing) {
        ShowStage(Processing_adnum.Get(), Processing_jindu.Get(), Processing_img.Get(), Processing_Time.Get(),
                  card->currAdNumProcess, card->adNumProcess, DateTimeUtils::GetRemainSec(card->tick, card->day1),
                  &CardUIItem::ProcessingComplete);
    }
}

void CardUIItem::ShowWhatIsMissing(const ExchangeCardData& card) {
    engine::SceneObject* open = stateNone.Get();
    engine::SceneObject* node = open ? open->Find("info") : nullptr;
    auto* info = node ? node->GetComponent<engine::Text>() : nullptr;
    if (!info) return;
    using KestinCommon::NumberUtils;
    const double cash = PlayerMananger::Instance().playerData().money;
    if (NumberUtils::CanAfford(cash, card.AwardsNum)) {
        info->SetText(ConfigExtension::ToMsg(textReadyToRedeem));
        return;
    }
    // In whole cents, as the price check counts, so no "$81.99999" shows.
    const std::int64_t missing = NumberUtils::ToCents(card.AwardsNum) - NumberUtils::ToCents(cash);
    info->SetText(
        FillFirst(ConfigExtension::ToMsg(textMoreToGo), NumberUtils::ToDollar(static_cast<double>(missing) / 100.0)));
}

void CardUIItem::ShowStage(engine::Text* adnum, engine::Text* jindu, engine::Image* fill, TimeCounter* counter,
                           int done, int needed, int remain, void (CardUIItem::*end)()) {
    if (adnum) {
        std::string format = ConfigExtension::ToMsg(textVideosToWatch);
        try {
            adnum->SetText(KestinCommon::NumberUtils::FormatComposite(format, {needed}));
        } catch (const std::invalid_argument& e) {
            engine::Log::Warning(std::string("CardUIItem: text 6: ") + e.what());
            adnum->SetText(format);
        }
    }
    if (jindu) jindu->SetText(std::to_string(done) + "/" + std::to_string(needed));
    if (fill) fill->SetFillAmount(needed > 0 ? static_cast<float>(done) / static_cast<float>(needed) : 1.0f);
    if (!counter) return;
    // The end belongs to the record it was started for: an item bound to
    // another record since then ignores it.
    counter->doneAction = [self = engine::Handle<CardUIItem>(this), record = data, end] {
        CardUIItem* item = self.Get();
        if (item && item->data == record) (item->*end)();
    };
    counter->SetRemainSeconds(remain);
}

void CardUIItem::RedeemClick() {
    ExchangeCardData* card = data;
    if (!card) return;
    if (card->state != CardsExchangeState::none) return;
    GuideManager& guide = GuideManager::Instance();
    // The tutorial's press: no exchange starts and no cash is taken.
    if (guide.state() == GuideState::redeem) {
        // Must run while the step is still redeem: FinishWindow takes the tutorial's light down
        // only at that step or clickPCard.
        if (CashOutWindow* window = cashOutWindow.Get()) window->FinishWindow();
        guide.Save(GuideState::end);
        guide.DoGuide(GuideState::end);
        return;
    }
    // Spares the player a form that cannot succeed. ConfirmUI checks the cash again, because the
    // balance can fall in between.
    if (!KestinCommon::NumberUtils::CanAfford(PlayerMananger::Instance().playerData().money, card->AwardsNum)) {
        if (TipWindow::Instance) {
            TipWindow::Instance->Show(ConfigExtension::ToMsg(textNotEnoughCash), tipSeconds, {});
        } else {
            engine::Log::Warning("CardUIItem: no tip window to say the cash is not enough");
        }
        return;
    }
    // Only opens the form. The state changes and the cash is taken in ConfirmUI::ClickEmailOK.
    if (CashOutWindow* window = cashOutWindow.Get()) window->ShowConfirm(card);
}
