/*
 * Listens to the UI's key presses while the component is enabled and maps them to the quit prompt,
 * the sound and screen settings and the settings window. The two static checks look at the window
 * list and the pop-ups first, so a key doesn't open something over a panel that awaits an answer.
 */
#include "game/tree/screen/DesktopKeys.h"

#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"
#include "game/core/SettingsManager.h"
#include "game/rewards/AdNoticeWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/QuitWindow.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"

namespace {

template <class T>
bool Up(const T* panel) {
    return panel && panel->GetGameObject() && panel->GetGameObject()->ActiveInHierarchy();
}

// The in-place panels that cover the windows.
bool PopUpShown() {
    return Up(PrizeWindow::ins) || Up(AdNoticeWindow::ins) || Up(TipWindow::Instance) ||
           (QuitWindow::Instance && QuitWindow::Instance->IsShown());
}

} // namespace

void DesktopKeys::OnEnable() {
    engine::UISystem* ui = engine::UISystem::Current();
    // A second subscription would handle each press twice, and M would mute and unmute at once.
    if (!ui || subscription.Connected()) return;
    subscription = ui->Input().keyPressed.Connect([this](engine::Key key) { OnKey(key); });
}

void DesktopKeys::OnDisable() { subscription.Disconnect(); }

bool DesktopKeys::BareMainScreen() {
    WindowBase* top = nullptr;
    for (WindowBase* win : UIManager::Instance().Windows()) {
        // The last live entry in the list counts as the top; windows that are ending or destroyed
        // are skipped.
        if (win && win->winStatus != WindowStatus::End && win->winStatus != WindowStatus::Destroyed) top = win;
    }
    return top && top->WinName() == "MainUIWindow" && top->GetGameObject()->ActiveInHierarchy() && !PopUpShown();
}

bool DesktopKeys::CanOpenSettings() {
    // Unlike BareMainScreen, this accepts other windows above the main one.
    return UIManager::Instance().FindWindow("MainUIWindow") && !GuideManager::guiding && !PopUpShown();
}

void DesktopKeys::OnKey(engine::Key key) {
    switch (key) {
    case engine::Key::Escape:
        if (BareMainScreen() && QuitWindow::Instance) QuitWindow::Instance->Show();
        break;
    case engine::Key::M: SettingsManager::Instance().ToggleMute(); break;
    case engine::Key::F11: SettingsManager::Instance().ToggleFullScreen(); break;
    case SettingsKey:
        if (CanOpenSettings()) UIManager::Instance().OpenWindow<SettingsWindow>({}, false, false);
        break;
    default: break;
    }
}
