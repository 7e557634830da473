/*
 * Makes the cash-out window, its two panels and the list entry available by name; each string must
 * match the name used in templates.
 */
#include "game/cashout/CashoutComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/cashout/CardUIItem.h"
#include "game/cashout/CashOutWindow.h"
#include "game/cashout/ConfirmUI.h"
#include "game/cashout/RedeemUI.h"

void RegisterCashoutComponents(engine::ComponentRegistry& registry) {
    registry.Register<CashOutWindow>("CashOutWindow");
    registry.Register<RedeemUI>("RedeemUI");
    registry.Register<ConfirmUI>("ConfirmUI");
    registry.Register<CardUIItem>("CardUIItem");
}
