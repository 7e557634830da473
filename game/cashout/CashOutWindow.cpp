#include "game/cashout/CashOutWindow.h"

#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cashout/ConfirmUI.h"
#include "game/cashout/RedeemUI.h"
#include "game/common/runtime/ResourceManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/tree/WindowOpenButton.h"
#include "game/ui/GuideManager.h"
#include "game/ui/UIManager.h"

namespace {

// The badges of a card button, in the order they are counted.
constexpr CardsExchangeState badgeStates[] = {CardsExchangeState::Failed, CardsExchangeState::InReview,
                                              CardsExchangeState::Verifying, CardsExchangeState::Processing};

void SetActive(engine::SceneObject* node, bool value) {
    if (node) node->SetActive(value);
}

} // namespace

CashOutWindow::CashOutWindow() {
    RegisterMessage("Close", [this](const std::string&) { FinishWindow(); });
    RegisterMessage("OpenMenu", [this](const std::string&) { OpenMenu(); });
}

void CashOutWindow::Fields(engine::FieldBinder& b) {
    // The override replaces the base version, so the base fields are bound only through this call.
    // cardsType and listCards are run-time state and stay out.
    WindowBase::Fields(b);
    b("guideCard", guideCard);
    b("currMoney", currMoney);
    b("redeemUI", redeemUI);
    b("chooseUI", chooseUI);
    b("confirmUI", confirmUI);
    b("chooseCardsParent", chooseCardsParent);
}

std::shared_ptr<engine::Picture> CashOutWindow::CardPicture(CardsType type) {
    std::string_view name = engine::EnumToName(type);
    // A value without a name, such as 0, has no picture. For CardsType::visa the path becomes
    // "CashOutCards/visa".
    if (name.empty()) return nullptr;
    return KestinCommon::ResourceManager::PackagedLoad<engine::Picture>("CashOutCards/" + std::string(name));
}

void CashOutWindow::OnAwake() {
    listCards.clear();
    if (engine::SceneObject* parent = chooseCardsParent.Get()) {
        for (const auto& child : parent->Children()) {
            std::optional<CardsType> kind = engine::EnumFromName<CardsType>(child->Name());
            if (!kind) {
                engine::Log::Error("CashOutWindow: the card button \"" + child->Name() +
                                   "\" is named like no card kind; it is left out");
                continue;
            }
            // Added before the Button check, so a child without a Button cannot be pressed but
            // still shows its badges.
            listCards.emplace_back(child.get());
            if (auto* button = child->GetComponent<engine::Button>()) {
                // The node is held through a handle and tested on each press. ChooseCard reads the
                // kind from its name again.
                Listen(button->onClick, [this, node = engine::Handle<engine::SceneObject>(child.get())] {
                    if (node) ChooseCard(node.Get());
                });
            } else {
                engine::Log::Error("CashOutWindow: the card button \"" + child->Name() + "\" has no Button");
            }
            if (engine::SceneObject* icon = child->Find("img")) {
                // The picture follows the node's name, just as the badges and the chosen kind do,
                // so renaming a node changes all three together.
                if (auto* image = icon->GetComponent<engine::Image>()) image->SetPicture(CardPicture(*kind));
            }
        }
    } else {
        engine::Log::Error("CashOutWindow: no chooseCardsParent, so there are no cards to choose");
    }
    // Must come after the loop, because it walks listCards to set the badges.
    ShowChooseCard();
    // Through a handle: the guide outlives this window.
    GuideManager::Instance().AddAcition(GuideState::clickPCard, [self = engine::Handle<CashOutWindow>(this)] {
        if (CashOutWindow* window = self.Get()) window->GuideAciton();
    });
}

void CashOutWindow::OnStart() {
    UpdateUI();
    GuideManager& guide = GuideManager::Instance();
    // Relies on OnAwake having registered the action for this step. At other steps the window
    // opens without the guide.
    if (guide.state() == GuideState::clickPCard) guide.DoGuide(GuideState::clickPCard);
}

void CashOutWindow::DoEnable() {
    // Without a GameManager there is no subscription, and the label is then not updated by later
    // money changes.
    if (GameManager* root = GameManager::Instance)
        moneySubscription = root->SubscribeUpdateMoney([this] { UpdateUI(); });
    // The cash may have changed while the window was hidden.
    UpdateUI();
}

// A hidden window gets no money events; DoEnable subscribes again and refreshes the label to catch
// up.
void CashOutWindow::DoDisable() { moneySubscription.Disconnect(); }

void CashOutWindow::UpdateUI() {
    if (engine::Text* label = currMoney.Get())
        label->SetText(KestinCommon::NumberUtils::ToDollar(PlayerMananger::Instance().playerData().money));
}

// Recounts the badges on every call, so exchanges that started or moved on since the last visit
// are counted.
void CashOutWindow::ShowChooseCard() {
    SetActive(chooseUI.Get(), true);
    if (RedeemUI* list = redeemUI.Get()) SetActive(list->GetGameObject(), false);
    if (ConfirmUI* confirm = confirmUI.Get()) SetActive(confirm->GetGameObject(), false);
    for (const auto& node : listCards) {
        engine::SceneObject* item = node.Get();
        if (!item) continue;
        std::optional<CardsType> kind = engine::EnumFromName<CardsType>(item->Name());
        if (!kind) continue;
        for (CardsExchangeState state : badgeStates) UpdateChooseCardState(item, *kind, state);
    }
}

// Two visa records in Verifying switch on "state/Verifying" under the visa button, and its "num"
// child reads "x2". With no records the badge is hidden and its number is left alone.
void CashOutWindow::UpdateChooseCardState(engine::SceneObject* item, CardsType type, CardsExchangeState state) {
    if (!item) return;
    std::size_t count = PlayerMananger::Instance().exchangeCardsModule.GetCards(type, state).size();
    // The badge node is found by the state's enum name, so the layout must spell it the same way.
    std::string path = "state/" + std::string(engine::EnumToName(state));
    engine::SceneObject* badge = item->Find(path);
    if (!badge) {
        engine::Log::Error("CashOutWindow: the card button \"" + item->Name() + "\" has no badge " + path);
        return;
    }
    badge->SetActive(count > 0);
    if (count == 0) return;
    // The number is optional: unlike a missing badge, a missing "num" is not logged.
    if (engine::SceneObject* num = item->Find(path + "/num")) {
        if (auto* text = num->GetComponent<engine::Text>()) text->SetText("x" + std::to_string(count));
    }
}

void CashOutWindow::ChooseCard(engine::SceneObject* node) {
    if (!node) return;
    std::optional<CardsType> kind = engine::EnumFromName<CardsType>(node->Name());
    if (!kind) {
        engine::Log::Error("CashOutWindow.ChooseCard: \"" + node->Name() + "\" is no card kind");
        return;
    }
    // Set before the call below, which reads it. A name that is no card kind leaves both the kind
    // and the visible panel unchanged.
    cardsType = *kind;
    ShowRedeemUI();
}

// Also the way back from the confirmation: ConfirmUI::Close calls it, and cardsType still holds
// the kind, so the same list returns.
void CashOutWindow::ShowRedeemUI() {
    SetActive(chooseUI.Get(), false);
    if (RedeemUI* list = redeemUI.Get()) list->Show(cardsType);
    if (ConfirmUI* confirm = confirmUI.Get()) SetActive(confirm->GetGameObject(), false);
}

// ConfirmUI keeps this pointer without owning it, so the record must stay where it is while the
// form is open.
void CashOutWindow::ShowConfirm(ExchangeCardData* cardData) {
    SetActive(chooseUI.Get(), false);
    if (RedeemUI* list = redeemUI.Get()) SetActive(list->GetGameObject(), false);
    if (ConfirmUI* confirm = confirmUI.Get()) confirm->Show(cardData);
}

void CashOutWindow::GuideAciton() { GuideManager::Instance().Begin(guideCard.Get(), {180, -50}); }

void CashOutWindow::OpenMenu() { WindowOpenButton::OpenNamed("MenuWindow", false); }

void CashOutWindow::FinishWindow() {
    GuideState step = GuideManager::Instance().state();
    if (GuideManager::guiding && (step == GuideState::clickPCard || step == GuideState::redeem)) {
        // Its lit control goes with the window. The step stays: the card
        // choice shows it again on the next opening, and at the redeem step
        // the next press of an open card's redeem finishes the tutorial.
        GuideManager::Instance().Close();
    }
    // The money panel, beneath, shows itself again when this window is
    // finished (it listens for that).
    WindowBase::FinishWindow();
}
