#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

// The keys of the desktop game, for the keys nothing on screen took (a
// close button's Escape is its own KeyShortcut):
// - Escape on the bare main screen asks whether to quit;
// - M mutes or unmutes, F11 fills the screen or gives it back;
// - S opens the settings window.
class DesktopKeys : public engine::Component {
public:
    static constexpr engine::Key SettingsKey = engine::Key::S;

    void OnEnable() override;
    void OnDisable() override;

    void OnKey(engine::Key key);

    // The main screen is the top window and nothing is shown over it.
    static bool BareMainScreen();
    // Past loading, no tutorial step lit and no pop-up up: a new window
    // would be seen and could be answered.
    static bool CanOpenSettings();

private:
    engine::Connection subscription;
};
