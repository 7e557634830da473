#pragma once
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/AudioChannel.h"
#include "game/common/runtime/IAudioLoader.h"

namespace KestinCommon {

// The game's sound: music on one reused source, effects on as many sources
// as overlap, all on the "[AudioManager]" object that survives scene loads.
class AudioManager {
public:
    AudioManager() = delete;

    // Once: later calls do nothing while the object lives, whatever loader
    // they pass.
    static void Init(std::shared_ptr<IAudioLoader> loader);
    // Null before Init.
    static engine::AudioListener* GetAudioListener();

    // Both start at once, awaited or not, and yield the source used.
    static engine::Task<AudioChannel::SourceHandle> PlaySound(std::string assetName, bool loop = false);
    // Always looped; replaces the music that plays.
    static engine::Task<AudioChannel::SourceHandle> PlayBgm(std::string assetName);
    static void PauseBgm();
    static void SetBgmVolume(float v);
    static void SetSfxVolume(float v);
    // The player's levels over those volumes (see AudioChannel::SetLevel).
    static void SetBgmLevel(float v);
    static void SetSfxLevel(float v);
    // Null before Init.
    static const AudioChannel* Bgm() { return _instance ? _bgm.get() : nullptr; }
    static const AudioChannel* Sfx() { return _instance ? _sfx.get() : nullptr; }

private:
    static void Require();

    static inline engine::Handle<engine::SceneObject> _instance;
    static inline engine::Handle<engine::AudioListener> _listener;
    static inline std::unique_ptr<AudioChannel> _bgm;
    static inline std::unique_ptr<AudioChannel> _sfx;
};

} // namespace KestinCommon
