/*
 * Handles the menu's three template messages: copying the video link, going on to the settings,
 * and closing.
 */
#include "game/tree/screen/MenuWindow.h"

#include "engine/platform/Clipboard.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/GameSettings.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"

MenuWindow::MenuWindow() {
    RegisterMessage("CopyClick", [this](const std::string&) { CopyClick(); });
    RegisterMessage("SettingsClick", [this](const std::string&) { SettingsClick(); });
    RegisterMessage("Close", [this](const std::string&) { FinishWindow(); });
}

void MenuWindow::CopyClick() {
    // Without a window the engine keeps the text in-process.
    engine::SetClipboardText(GameSettings::Current().menuVideoLink);
    // The tip is optional: without a TipWindow the link is still copied and the menu still closes.
    if (TipWindow::Instance) TipWindow::Instance->Show(ConfigExtension::ToMsg(9), 0, {});
    FinishWindow();
}

// The menu is closed as the settings open, so it isn't waiting underneath afterwards.
void MenuWindow::SettingsClick() { UIManager::Instance().OpenWindow<SettingsWindow>({}, /*closeOld=*/true, false); }
