#include "game/tree/screen/SettingsWindow.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/platform/Clipboard.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/ProgressTransfer.h"
#include "game/core/SettingsManager.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/tree/screen/MoneyWindow.h"
#include "game/tree/screen/Zavrel.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"

namespace {

std::string Percent(double v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + "%"; }

// Steps land on whole tenths, whatever a drag left in between.
double Stepped(double v, int direction) {
    return (std::round(v / SettingsWindow::Step) + direction) * SettingsWindow::Step;
}

void Show(const engine::Handle<engine::SceneObject>& object, bool on) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(on);
}

void Tip(const std::string& message) {
    if (TipWindow::Instance) TipWindow::Instance->Show(message, 0, {});
}

// The main screen again, over the record just imported: what each part of
// it reads from the record when the game starts, it reads once more now.
void ShowImportedProgress() {
    TreeMananger::Instance().UpdateData();
    GuideManager& guide = GuideManager::Instance();
    if (GuideManager::guiding) guide.Close();
    // Every window above the main screen showed the record before.
    UIManager::Instance().BackToWindow<MainUIWindow>([&guide](MainUIWindow* main) {
        // The tree's start: its texts, the tap bar's count, the tap step of the tutorial.
        if (Zavrel* tree = main->zavrel.Get()) tree->Start();
        if (ScenceUI::Instance) ScenceUI::Instance->Open();
        if (MoneyWindow::Ins) MoneyWindow::Ins->Show(true);
        // The daily check-in opens by itself when today's is not done, as at a start.
        main->IsOpenAction(GameManager::Instance && GameManager::Instance->isOpen);
        if (guide.state() == GuideState::clickCashOut) guide.DoGuide(GuideState::clickCashOut);
    });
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
    RegisterMessage("ExportClick", [this](const std::string&) { ExportClick(); });
    RegisterMessage("ImportClick", [this](const std::string&) { ImportClick(); });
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

void SettingsWindow::ExportClick() {
    engine::SetClipboardText(ProgressTransfer::Export(PlayerMananger::Instance().playerData()));
    Tip(ProgressTransfer::ExportedMessage());
}

void SettingsWindow::ImportClick() {
    ProgressTransfer::Refusal refusal = ProgressTransfer::Import(engine::GetClipboardText());
    if (refusal != ProgressTransfer::Refusal::None) {
        Tip(ProgressTransfer::RefusalMessage(refusal));
        return;
    }
    // This window closes on the way back; nothing of it after this.
    ShowImportedProgress();
    Tip(ProgressTransfer::ImportedMessage(PlayerMananger::Instance().playerData()));
}
