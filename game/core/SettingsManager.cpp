/*
 * Keeps the player's settings in memory, in a JSON file, and applied to the sound and the window.
 * Init resets the state, loads the file, starts following the engine's full-screen changes and
 * applies the result. A setter that finds a new value goes through Changed, which applies it,
 * saves if asked and tells the listeners. The dirty flag links these steps: a change sets it and a
 * successful save clears it, so a drag can change a volume many times and write the file once.
 */
#include "game/core/SettingsManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/AudioManager.h"
#include "game/common/utils/PrivateFiles.h"

namespace {

// A slider finer than a thousandth is noise, and 0.8 stays 0.8 in the file.
double Level(double v) {
    // Clamped first, then rounded: 0.12345 becomes 123.45, then 123, then 0.123.
    v = v > 0 ? (v < 1 ? v : 1) : 0; // NaN becomes 0
    return std::round(v * 1000) / 1000;
}

// The engine is looked up by id each time instead of keeping a pointer, which would dangle once
// that engine is gone. Null when none runs or another has taken its place.
engine::Engine* EngineWithId(std::uint64_t id) {
    engine::Engine* current = engine::Engine::Current();
    return current && current->Id() == id ? current : nullptr;
}

} // namespace

void SettingsManager::Init() {
    engine::Engine* engine = engine::Engine::Current();
    std::string dir;
    if (engine) dir = engine->Options().configDir.empty() ? engine->Options().dataDir : engine->Options().configDir;
    Init(dir.empty() ? "." : dir);
}

void SettingsManager::Init(const std::string& dir) {
    folder = dir;
    // Reset before Load, which leaves the settings alone when it finds no usable file; on a
    // repeated Init the earlier values would otherwise remain.
    settings = PlayerSettings();
    dirty = false;
    changed.Clear();
    Load();
    engineId = 0;
    if (engine::Engine* engine = engine::Engine::Current()) {
        engineId = engine->Id();
        // The desktop may take the window out of full screen (or into it);
        // the choice follows what the player then sees.
        fullScreenSubscription = engine->fullScreenChanged.Connect([id = engineId](bool on) {
            SettingsManager& self = SettingsManager::Instance();
            // Ignores an engine that is no longer the one followed. The comparison also ends the
            // circle: when Apply's own SetFullScreen raises this event, the setting already has
            // that value.
            if (self.engineId != id || self.settings.fullScreen == on) return;
            self.settings.fullScreen = on;
            self.Changed(true);
        });
    }
    Apply();
}

std::string SettingsManager::path() const {
    if (!folder.empty() && folder.back() == '/') return folder + FileName;
    return folder + "/" + FileName;
}

void SettingsManager::Load() {
    const std::string file = path();
    PrivateFiles::FileText read = PrivateFiles::Read(file, /*followLinks*/ false);
    if (read.status == PrivateFiles::ReadStatus::Missing) return;
    std::string problem = read.error;
    if (read.status == PrivateFiles::ReadStatus::Read) {
        // Read into a separate object, so a file that fails halfway leaves the defaults whole.
        PlayerSettings loaded;
        if (engine::TryFromJson(read.text, loaded, &problem)) {
            loaded.musicVolume = Level(loaded.musicVolume);
            loaded.soundVolume = Level(loaded.soundVolume);
            settings = loaded;
            return;
        }
    }
    std::string error;
    std::string kept;
    if (auto aside = PrivateFiles::MoveToFreeName(file, file + ".corrupt-" + PrivateFiles::TimeStamp(), error))
        kept = "kept it as " + *aside;
    else kept = "could not move it aside (" + error + "), so the next change replaces it";
    engine::Log::Error("Settings: " + file + " could not be read (" + problem + "); " + kept + "; using the defaults");
}

void SettingsManager::Apply() {
    // Muting sends zero to both channels but leaves the stored volumes as they are, so they come
    // back when mute is lifted.
    if (KestinCommon::AudioManager::GetAudioListener()) {
        KestinCommon::AudioManager::SetBgmLevel(settings.mute ? 0.0f : static_cast<float>(settings.musicVolume));
        KestinCommon::AudioManager::SetSfxLevel(settings.mute ? 0.0f : static_cast<float>(settings.soundVolume));
    }
    if (engine::Engine* engine = EngineWithId(engineId)) engine->SetFullScreen(settings.fullScreen);
}

void SettingsManager::Changed(bool save) {
    // Set before Save, which returns at once when nothing is dirty. Listeners are called last and
    // find the change already applied.
    dirty = true;
    Apply();
    if (save) Save();
    changed.Invoke();
}

void SettingsManager::SetVolume(double& field, double v, bool save) {
    v = Level(v);
    // Compared after rounding: from 0.5, a drag to 0.5004 is still 0.5 and raises no event.
    if (v == field) {
        // The end of a drag that changed nothing more still saves what it did.
        if (save && dirty) Save();
        return;
    }
    field = v;
    Changed(save);
}

void SettingsManager::SetMusicVolume(double v, bool save) { SetVolume(settings.musicVolume, v, save); }

void SettingsManager::SetSoundVolume(double v, bool save) { SetVolume(settings.soundVolume, v, save); }

void SettingsManager::SetMute(bool on) {
    if (on == settings.mute) return;
    settings.mute = on;
    Changed(true);
}

void SettingsManager::SetFullScreen(bool on) {
    if (on == settings.fullScreen) return;
    settings.fullScreen = on;
    Changed(true);
}

bool SettingsManager::Save() {
    // On failure `dirty` stays set, so the next save tries again with the values then current.
    if (!dirty) return true;
    const std::string file = path();
    if (auto failed = PrivateFiles::Replace(file, engine::ToJson(settings, /*pretty*/ true) + "\n")) {
        engine::Log::Error("Settings: could not save " + file + " (" + failed->Text() +
                           "); the last saved file is kept");
        return false;
    }
    dirty = false;
    return true;
}
