#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "game/common/runtime/SingleModel.h"
#include "game/core/record/PlayerSettings.h"

// Owns the player's settings: reads settings.json at start-up, applies the
// volumes and mute to the sound channels and full screen to the engine (the
// window follows it), and saves each change.
//
// A missing file means the defaults. A file that does not read as settings
// is moved aside as settings.json.corrupt-<time>, reported, and the defaults
// are used; the next change writes a new file.
class SettingsManager : public SingleModel<SettingsManager> {
public:
    static constexpr const char* FileName = "settings.json";

    // From the running engine's settings folder (its data folder when it
    // names none). Runs again from scratch when called again, which a test
    // world does for each new engine.
    void Init();
    void Init(const std::string& folder);

    const PlayerSettings& Current() const { return settings; }
    // Settings folder, "/", FileName.
    std::string path() const;

    // Each applies at once and, unless `save` is false (a slider being
    // dragged), saves. Volumes are clamped to 0..1 and kept to thousandths.
    void SetMusicVolume(double v, bool save = true);
    void SetSoundVolume(double v, bool save = true);
    void SetMute(bool on);
    void SetFullScreen(bool on);
    void ToggleMute() { SetMute(!settings.mute); }
    void ToggleFullScreen() { SetFullScreen(!settings.fullScreen); }

    // Writes what changed since the last save; true when nothing is left
    // unsaved. A failure is logged and keeps the old file.
    bool Save();

    // Raised after every change, so an open settings window can follow the keys.
    engine::Event<> changed;

private:
    void Load();
    void Apply();
    void Changed(bool save);
    void SetVolume(double& field, double v, bool save);

    PlayerSettings settings;
    std::string folder;
    bool dirty = false;
    // The engine whose full-screen changes this follows.
    std::uint64_t engineId = 0;
    engine::Connection fullScreenSubscription;
};
