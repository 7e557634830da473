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

// 8/16/24/32-bit integer and 32/64-bit float PCM, plain or extensible.
std::shared_ptr<AudioClip> DecodeWav(const std::string& bytes, std::string name);
// Vorbis or Opus in Ogg: only the headers and the last page are read.
std::shared_ptr<AudioClip> DecodeOgg(const std::string& bytes, std::string name);
// By the path's extension; the clip is named after the file ("sounds/bg.wav" -> "bg").
std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& path);

// A 16-bit PCM WAV file of a decoded clip.
std::string EncodeWav(const AudioClip& clip);

// Lets the store load AudioClip from ".wav" and ".ogg" files, by path and by
// address. Call once at start-up, after the engine is made.
void RegisterAudioClipLoader(AssetStore& assets);
// "AudioSource" and "AudioListener" for templates.
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace engine
