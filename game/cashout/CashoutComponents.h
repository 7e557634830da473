#pragma once

namespace engine {
class ComponentRegistry;
} // namespace engine

// Registers the cash-out window and its panels (CashOutWindow, RedeemUI,
// ConfirmUI, CardUIItem) for templates.
void RegisterCashoutComponents(engine::ComponentRegistry& registry);
