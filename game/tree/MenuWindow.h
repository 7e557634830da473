#pragma once
#include "game/ui/WindowBase.h"

// Copies the video link to the clipboard.
class MenuWindow : public WindowBase {
public:
    MenuWindow();

    void CopyClick();
};
