#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/CardsType.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
class Text;
struct Picture;
} // namespace engine

struct ExchangeCardData;
class ConfirmUI;
class GameManager;
class RedeemUI;

// Where cash becomes gift cards: the card choice with a badge per kind and
// state, the redeem list of the chosen kind, and the e-mail confirmation.
// One panel shows at a time; every opening starts on the card choice.
class CashOutWindow : public WindowBase {
public:
    engine::Handle<engine::SceneObject> guideCard;
    engine::Handle<engine::Text> currMoney;
    engine::Handle<RedeemUI> redeemUI;
    engine::Handle<engine::SceneObject> chooseUI;
    engine::Handle<ConfirmUI> confirmUI;
    CardsType cardsType = CardsType::paypal;
    engine::Handle<engine::SceneObject> chooseCardsParent;
    // The card-kind buttons, in layout order; a child named like no kind is
    // left out.
    std::vector<engine::Handle<engine::SceneObject>> listCards;

    CashOutWindow();

    // The player's cash; kept current while the window is enabled.
    void UpdateUI();
    void ShowChooseCard();
    // `node` is a card-kind button; its name says the kind.
    void ChooseCard(engine::SceneObject* node);
    void ShowRedeemUI();
    void ShowConfirm(ExchangeCardData* cardData);
    void UpdateChooseCardState(engine::SceneObject* item, CardsType type, CardsExchangeState state);
    void GuideAciton();
    void OpenMenu();

    // The packaged picture "CashOutCards/<kind>", or null when it is missing.
    static std::shared_ptr<engine::Picture> CardPicture(CardsType type);

    // Brings the money bar back, and takes the tutorial's light down if it
    // still points into this window, so closing never leaves a dead screen.
    void FinishWindow() override;

    void Fields(engine::FieldBinder& b) override;

protected:
    void OnAwake() override;
    void OnStart() override;
    void DoEnable() override;
    void DoDisable() override;

private:
    // The money event, followed while the window is enabled.
    engine::Connection moneySubscription;
};
