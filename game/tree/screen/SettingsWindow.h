#pragma once
#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Slider;
class Text;
} // namespace engine

// The player's settings: music and sound volume, mute, full screen. Each
// change applies at once and is saved (a slider when it is let go); the
// window follows changes made with the keys while it is open.
//
// Also the way progress moves between devices: Export puts it on the
// clipboard as text, Import takes such a text from the clipboard, replaces
// the record and goes back to the main screen showing it. A text that is
// not a record is refused with a tip and changes nothing.
class SettingsWindow : public WindowBase {
public:
    SettingsWindow();

    engine::Handle<engine::Slider> musicSlider;
    engine::Handle<engine::Slider> soundSlider;
    engine::Handle<engine::Text> musicValue;
    engine::Handle<engine::Text> soundValue;
    // Check marks shown while mute and full screen are on.
    engine::Handle<engine::SceneObject> muteGou;
    engine::Handle<engine::SceneObject> fullScreenGou;

    // What one press of a volume's - or + button moves it by.
    static constexpr double Step = 0.1;

    void Fields(engine::FieldBinder& b) override;

    void UpdateUI();
    void MuteClick();
    void FullScreenClick();
    // `direction` is -1 or +1.
    void StepMusic(int direction);
    void StepSound(int direction);
    void ExportClick();
    void ImportClick();

protected:
    void OnAwake() override;
    void DoEnable() override;
    void DoDisable() override;

private:
    engine::Connection settingsChanged;
};
