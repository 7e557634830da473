/*
 * Shows the player's money and the cash-out button, and keeps both in step with the game's open
 * switch. Awake hides them and publishes the instance through Ins. Start writes the amount and
 * subscribes to the switch, to money changes and to finished windows, and those events then drive
 * IsOpenAction, UpdateMoney and Show.
 */
#include "game/tree/screen/MoneyWindow.h"

#include "engine/assets/FieldBinder.h"
#include "engine/ui/Text.h"
#include "game/cashout/CashOutWindow.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/GuideManager.h"
#include "game/ui/UIManager.h"

MoneyWindow* MoneyWindow::Ins = nullptr;

namespace {

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

// A missing GameManager counts as closed, so Show then hides both objects.
bool IsOpen() { return GameManager::Instance && GameManager::Instance->isOpen; }

} // namespace

MoneyWindow::MoneyWindow() {
    RegisterMessage("OpenCashOutWindow", [this](const std::string&) { OpenCashOutWindow(); });
    RegisterMessage("OpenExchangeCard", [this](const std::string&) { OpenExchangeCard(); });
}

MoneyWindow::~MoneyWindow() {
    // If a later instance has taken Ins over in its Awake, destroying the earlier one must leave
    // that pointer alone.
    if (Ins == this) Ins = nullptr;
}

void MoneyWindow::Fields(engine::FieldBinder& b) {
    b("moneyPanel", moneyPanel);
    b("cashOut", cashOut);
    b("txt_currMoney", txt_currMoney);
}

void MoneyWindow::Awake() {
    Ins = this;
    SetActive(cashOut, false);
    SetActive(moneyPanel, false);
}

void MoneyWindow::Start() {
    UpdateMoney();
    engine::Handle<MoneyWindow> self(this);
    if (GameManager* gm = GameManager::Instance) {
        Listen(gm->isOpenAction, [this](bool b) { IsOpenAction(b); });
        Listen(gm->SubscribeUpdateMoney([this] { UpdateMoney(); }));
    }
    // Back from cashing out, the panel shows again.
    Listen(WindowBase::finished, [this](WindowBase& win) {
        if (dynamic_cast<CashOutWindow*>(&win)) Show(true);
    });
    GuideManager& guide = GuideManager::Instance();
    guide.AddAcition(GuideState::clickCashOut, [self] {
        if (MoneyWindow* w = self.Get()) w->GuideAciton();
    });
    // The step may already be due when this component starts. AddAcition only stores the action,
    // so it is run here, after registering.
    if (guide.state() == GuideState::clickCashOut) guide.DoGuide(GuideState::clickCashOut);
}

void MoneyWindow::UpdateMoney() {
    if (txt_currMoney)
        txt_currMoney->SetText(KestinCommon::NumberUtils::ToDollar(PlayerMananger::Instance().playerData().money));
}

void MoneyWindow::IsOpenAction(bool b) {
    SetActive(cashOut, b);
    SetActive(moneyPanel, b);
    UpdateMoney();
}

// Asking for true is not enough: while the switch is closed, both objects stay hidden.
void MoneyWindow::Show(bool active) {
    if (IsOpen()) {
        UpdateMoney();
        SetActive(cashOut, active);
        SetActive(moneyPanel, active);
    } else {
        SetActive(cashOut, false);
        SetActive(moneyPanel, false);
    }
}

// Unlike Show, this ignores the switch and leaves the money panel as it is.
void MoneyWindow::ShowCanshOut(bool b) { SetActive(cashOut, b); }

void MoneyWindow::OpenCashOutWindow() {
    if (TreeMananger::Instance().raining) return;
    // Hidden while the window is up; the finished listener from Start brings them back.
    SetActive(cashOut, false);
    SetActive(moneyPanel, false);
    GuideManager& guide = GuideManager::Instance();
    // Saved before the window opens, so the record already says clickPCard by then.
    if (guide.state() == GuideState::clickCashOut) guide.Save(GuideState::clickPCard);
    // Over the main screen, which stays visible beneath.
    UIManager::Instance().OpenWindow<CashOutWindow>({}, false, false);
}

void MoneyWindow::OpenExchangeCard() {
    if (PrizeWindow::ins) PrizeWindow::ins->Hide();
}

void MoneyWindow::GuideAciton() { GuideManager::Instance().Begin(cashOut.Get(), {100, -100}); }
