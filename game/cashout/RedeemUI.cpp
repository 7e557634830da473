#include "game/cashout/RedeemUI.h"

#include <algorithm>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "game/cashout/CardUIItem.h"
#include "game/cashout/CashOutWindow.h"
#include "game/core/PlayerMananger.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/GuideManager.h"

RedeemUI::RedeemUI() {
    RegisterMessage("Close", [this](const std::string&) { Close(); });
}

void RedeemUI::Fields(engine::FieldBinder& b) {
    b("currType", currType);
    b("listScroll", listScroll);
    b("cardItemParent", cardItemParent);
    b("cashOutWindow", cashOutWindow);
}

void RedeemUI::Awake() {
    // Children without a CardUIItem are skipped, so decorations under the parent take no card
    // slot.
    cardUIItems.clear();
    if (engine::SceneObject* parent = cardItemParent.Get()) {
        for (const auto& child : parent->Children()) {
            if (auto* item = child->GetComponent<CardUIItem>()) cardUIItems.emplace_back(item);
        }
    }
    // The action stays registered with the guide manager, so it holds a handle instead of a bare
    // pointer and does nothing once this list is gone.
    GuideManager::Instance().AddAcition(GuideState::redeem, [self = engine::Handle<RedeemUI>(this)] {
        if (RedeemUI* list = self.Get()) list->GuideAciton();
    });
}

void RedeemUI::Start() {
    GuideManager& guide = GuideManager::Instance();
    // The tutorial moves on only when it was waiting for the card click. Awake has registered the
    // redeem action by now.
    if (guide.state() == GuideState::clickPCard) {
        guide.Save(GuideState::redeem);
        guide.DoGuide(GuideState::redeem);
    }
}

void RedeemUI::Show(CardsType cardsType) {
    // Set before UpdateUI, which reads the kind from here.
    currType = cardsType;
    GetGameObject()->SetActive(true);
    // Every showing starts at the top of the list.
    if (engine::ScrollRect* scroll = listScroll.Get()) {
        if (engine::SceneObject* content = scroll->content.Get()) content->GetTransform().SetAnchoredPosition({0, 0});
    }
    UpdateUI();
}

int RedeemUI::Sort(const ExchangeCardData& l, const ExchangeCardData& r) {
    int a = static_cast<int>(l.state), b = static_cast<int>(r.state);
    // States are compared by their enum value: 3 against 1 gives -1, so 3 comes first. Reordering
    // the enum would reorder the list.
    return a > b ? -1 : a < b ? 1 : 0;
}

void RedeemUI::UpdateUI() {
    // The query also advances records whose stage is over, so the sort below works on current
    // states.
    std::vector<ExchangeCardData*> cards = PlayerMananger::Instance().exchangeCardsModule.GetCards(currType);
    std::stable_sort(cards.begin(), cards.end(),
                     [](const ExchangeCardData* l, const ExchangeCardData* r) { return Sort(*l, *r) < 0; });
    if (cards.size() > cardUIItems.size()) {
        engine::Log::Warning("RedeemUI: " + std::to_string(cards.size()) + " cards for " +
                             std::to_string(cardUIItems.size()) + " items; the rest are not shown");
    }
    CashOutWindow* window = cashOutWindow.Get();
    // Runs over the items rather than the cards so that leftovers are cleared: with 6 cards and 8
    // items, items 0 to 5 are bound and 6 and 7 hidden.
    for (std::size_t i = 0; i < cardUIItems.size(); ++i) {
        CardUIItem* item = cardUIItems[i].Get();
        if (!item) continue;
        if (i < cards.size()) {
            item->GetGameObject()->SetActive(true);
            item->Set(cards[i], window);
        } else {
            // A catalogue with fewer amounts than the layout has items.
            item->Unbind();
            item->GetGameObject()->SetActive(false);
        }
    }
}

void RedeemUI::Close() {
    // Leaving is left to the window; without one, closing does nothing.
    if (CashOutWindow* window = cashOutWindow.Get()) window->ShowChooseCard();
}

void RedeemUI::GuideAciton() {
    // The first item, unless its card is taken already: then the first one
    // still open, since only an open card shows its redeem button.
    engine::Button* target = nullptr;
    for (const auto& handle : cardUIItems) {
        CardUIItem* item = handle.Get();
        // Items that UpdateUI left hidden or without a record cannot be pointed at.
        if (!item || !item->data || !item->GetGameObject()->ActiveInHierarchy()) continue;
        if (item->data->state != CardsExchangeState::none) continue;
        target = item->RedeemBtn.Get();
        // The search ends at the first open card even if its button is missing; that case is
        // handled as no target.
        break;
    }
    if (!target) {
        // Nothing to point at: take the light down rather than leave every
        // control under it dead.
        engine::Log::Warning("RedeemUI: no open card of this kind for the tutorial to point at");
        GuideManager::Instance().Close();
        return;
    }
    GuideManager::Instance().Begin(target->GetGameObject(), {100, -50});
}
