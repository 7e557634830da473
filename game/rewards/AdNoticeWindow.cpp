/*
 * Shows one cash offer at a time and pays it through GameManager, either on a click or when a
 * rewarded video ends. Awake connects the buttons and the rain's offer event, Start hides the
 * panel, and ShowMoney fills it and shows it for each offer. Both ways of collecting meet in Pay,
 * which hides the panel again. The panel's active state thus tells whether an offer is still open,
 * and ShowVideoAdEnd relies on that.
 */
#include "game/rewards/AdNoticeWindow.h"

#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/TipWindow.h"

AdNoticeWindow* AdNoticeWindow::ins = nullptr;

AdNoticeWindow::~AdNoticeWindow() {
    // Another window may have taken `ins` in its own Awake; that one must stay registered.
    if (ins == this) ins = nullptr;
}

void AdNoticeWindow::Fields(engine::FieldBinder& b) {
    b("txt_money", txt_money);
    b("btn_AD", btn_AD);
    b("btn_Get", btn_Get);
    b("btn_thanks", btn_thanks);
}

void AdNoticeWindow::Awake() {
    ins = this;
    if (auto* button = btn_Get.Get()) Listen(button->onClick, [this] { OnClickGet(); });
    if (auto* button = btn_thanks.Get()) Listen(button->onClick, [this] { OnClickThanks(); });
    if (auto* button = btn_AD.Get()) Listen(button->onClick, [this] { OnClickAD(); });
    // The rain's offers come with no callback, so Pay only adds the money for them.
    Listen(TreeMananger::Instance().rainOfferReady,
           [this](double amount, bool needAD) { ShowMoney(amount, {}, needAD); });
}

void AdNoticeWindow::Start() { GetGameObject()->SetActive(false); }

void AdNoticeWindow::ShowMoney(double amount, std::function<void(double)> callback, bool needAD) {
    GetGameObject()->SetActive(true);
    money = amount;
    if (auto* label = txt_money.Get()) label->SetText(KestinCommon::NumberUtils::ToDollar(amount));
    // Just one way to collect is offered: the video button when needAD is true, the plain one
    // otherwise.
    if (auto* button = btn_AD.Get()) button->GetGameObject()->SetActive(needAD);
    if (auto* button = btn_Get.Get()) button->GetGameObject()->SetActive(!needAD);
    // Replaced for each offer, even by an empty function, so an earlier offer's callback cannot
    // run for this one.
    action = std::move(callback);
}

void AdNoticeWindow::Pay() {
    if (GameManager::Instance) {
        GameManager::Instance->AddMoney(money);
    } else {
        engine::Log::Error("AdNoticeWindow: no GameManager to pay " + KestinCommon::NumberUtils::ToDollar(money));
    }
    if (action) action(money);
    GetGameObject()->SetActive(false);
}

void AdNoticeWindow::OnClickGet() { Pay(); }

// Declining neither pays nor runs the callback, and the hidden panel makes a video reward that
// arrives later count for nothing.
void AdNoticeWindow::OnClickThanks() { GetGameObject()->SetActive(false); }

void AdNoticeWindow::OnClickAD() {
    // The reward may arrive after this window is destroyed, so the callback holds a handle, which
    // then gives null, and not `this`.
    std::string result =
        SDKManager::Instance().ShowRewardedVideo([self = engine::Handle<AdNoticeWindow>(this)](std::string game) {
            if (AdNoticeWindow* window = self.Get()) window->ShowVideoAdEnd(game);
        });
    // "0" is the one result that needs no message; any other text is shown to the player as a tip.
    if (result == "0") return;
    if (TipWindow::Instance) {
        TipWindow::Instance->Show(result, 0, {});
    } else {
        engine::Log::Warning("AdNoticeWindow: no tip window for \"" + result + "\"");
    }
}

void AdNoticeWindow::ShowVideoAdEnd(const std::string& game) {
    (void)game;
    // A video left unrewarded keeps its callback waiting for the next reward:
    // an offer already collected or declined is not paid again.
    if (!GetGameObject()->ActiveSelf()) return;
    Pay();
}
