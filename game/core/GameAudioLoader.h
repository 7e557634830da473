#pragma once
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "engine/audio/AudioClip.h"
#include "game/common/runtime/IAudioLoader.h"

// The game's clips come by address through the resource manager.
class GameAudioLoader : public KestinCommon::IAudioLoader {
public:
    // Null when the address names no sound or the file does not decode.
    engine::Task<std::shared_ptr<engine::AudioClip>> AsyncLoadAudioClip(std::string assetName) override;
    // Clips are never loaded synchronously.
    std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& assetName);
};
