#include "game/tree/screen/SettingsWindow.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/SettingsManager.h"

namespace {

std::string Percent(double v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + "%"; }

// Steps land on whole tenths, whatever a drag left in between.
double Stepped(double v, int direction) {
    return (std::round(v / SettingsWindow::Step) + direction) * SettingsWindow::Step;
}

void Show(const engine::Handle<engine::SceneObject>& object, bool on) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(on);
}

} // namespace

SettingsWindow::SettingsWindow() {
    RegisterMessage("Close", [this](const std::string&) { FinishWindow(); });
    RegisterMessage("MuteClick", [this](const std::string&) { MuteClick(); });
    RegisterMessage("FullScreenClick", [this](const std::string&) { FullScreenClick(); });
    RegisterMessage("MusicDown", [this](const std::string&) { StepMusic(-1); });
    RegisterMessage("MusicUp", [this](const std::string&) { StepMusic(1); });
    RegisterMessage("SoundDown", [this](const std::string&) { StepSound(-1); });
    RegisterMessage("SoundUp", [this](const std::string&) { StepSound(1); });
}

void SettingsWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("musicSlider", musicSlider);
    b("soundSlider", soundSlider);
    b("musicValue", musicValue);
    b("soundValue", soundValue);
    b("muteGou", muteGou);
    b("fullScreenGou", fullScreenGou);
}

void SettingsWindow::OnAwake() {
    WindowBase::OnAwake();
    // While dragging the level is heard at once; the file is written once,
    // when the slider is let go.
    if (engine::Slider* slider = musicSlider.Get()) {
        Listen(slider->onValueChanged, [](float v) { SettingsManager::Instance().SetMusicVolume(v, false); });
        Listen(slider->onRelease, [](float v) { SettingsManager::Instance().SetMusicVolume(v); });
    }
    if (engine::Slider* slider = soundSlider.Get()) {
        Listen(slider->onValueChanged, [](float v) { SettingsManager::Instance().SetSoundVolume(v, false); });
        Listen(slider->onRelease, [](float v) {
            SettingsManager::Instance().SetSoundVolume(v);
            // A sample at the new level.
            if (KestinCommon::AudioManager::GetAudioListener()) KestinCommon::AudioManager::PlaySound("btn");
        });
    }
}

void SettingsWindow::DoEnable() {
    WindowBase::DoEnable();
    settingsChanged = SettingsManager::Instance().changed.Connect([this] { UpdateUI(); });
    UpdateUI();
}

void SettingsWindow::DoDisable() {
    WindowBase::DoDisable();
    settingsChanged.Disconnect();
    // A drag cut short by the window going still leaves its level saved.
    SettingsManager::Instance().Save();
}

void SettingsWindow::UpdateUI() {
    const PlayerSettings& s = SettingsManager::Instance().Current();
    // A slider the player holds shows what the pointer says.
    for (auto [slider, value] :
         {std::pair{musicSlider.Get(), s.musicVolume}, std::pair{soundSlider.Get(), s.soundVolume}}) {
        if (slider && !slider->IsHeld()) slider->SetValue(static_cast<float>(value));
    }
    if (engine::Text* text = musicValue.Get()) text->SetText(Percent(s.musicVolume));
    if (engine::Text* text = soundValue.Get()) text->SetText(Percent(s.soundVolume));
    Show(muteGou, s.mute);
    Show(fullScreenGou, s.fullScreen);
}

void SettingsWindow::MuteClick() { SettingsManager::Instance().ToggleMute(); }

void SettingsWindow::FullScreenClick() { SettingsManager::Instance().ToggleFullScreen(); }

void SettingsWindow::StepMusic(int direction) {
    SettingsManager& settings = SettingsManager::Instance();
    settings.SetMusicVolume(Stepped(settings.Current().musicVolume, direction));
}

void SettingsWindow::StepSound(int direction) {
    SettingsManager& settings = SettingsManager::Instance();
    settings.SetSoundVolume(Stepped(settings.Current().soundVolume, direction));
}
