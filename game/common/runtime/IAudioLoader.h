#pragma once
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "engine/audio/AudioClip.h"

namespace KestinCommon {

// Where the audio channels get their clips; the game supplies one at start-up.
class IAudioLoader {
public:
    virtual ~IAudioLoader() = default;
    // Yields null when the clip cannot be loaded.
    virtual engine::Task<std::shared_ptr<engine::AudioClip>> AsyncLoadAudioClip(std::string assetName) = 0;
};

} // namespace KestinCommon
