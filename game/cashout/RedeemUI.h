#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/CardsType.h"

namespace engine {
class FieldBinder;
class ScrollRect;
} // namespace engine

struct ExchangeCardData;
class CardUIItem;
class CashOutWindow;

// The redeem list: one card item per amount of the chosen kind, exchanges
// under way and finished ones first.
class RedeemUI : public engine::Component {
public:
    CardsType currType = CardsType::paypal;
    engine::Handle<engine::ScrollRect> listScroll;
    engine::Handle<engine::SceneObject> cardItemParent;
    // The items under cardItemParent in layout order, collected on creation.
    std::vector<engine::Handle<CardUIItem>> cardUIItems;
    engine::Handle<CashOutWindow> cashOutWindow;

    RedeemUI();

    void Show(CardsType cardsType);
    // Items beyond the kind's records are hidden.
    void UpdateUI();
    void Close();
    // Below zero when `l` comes first: the higher state first. The list sort
    // is stable, so equal states keep the stored (amount) order.
    static int Sort(const ExchangeCardData& l, const ExchangeCardData& r);
    void GuideAciton();

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void Start() override;
};
