#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

class AssetStore;
class ComponentRegistry;

// Thrown for a file that is not a sound we can play; the asset store logs it.
struct AudioDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Any file libsndfile reads (WAV of every sample format, Ogg Vorbis and
// Opus, FLAC, ...), decoded to 16-bit frames; the clip is named after the
// file ("sounds/bg.wav" -> "bg"). Throws AudioDecodeError saying why not.
std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& path);

// A 16-bit PCM WAV file of a decoded clip.
std::string EncodeWav(const AudioClip& clip);

// Lets the store load AudioClip from ".wav" and ".ogg" files, by path and by
// address. Call once at start-up, after the engine is made.
void RegisterAudioClipLoader(AssetStore& assets);
// "AudioSource" and "AudioListener" for templates.
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace engine
