#pragma once
#include "game/ui/WindowBase.h"

// Copies the video link to the clipboard, and leads to the settings.
class MenuWindow : public WindowBase {
public:
    MenuWindow();

    void CopyClick();
    // The settings window takes the menu's place.
    void SettingsClick();
};
