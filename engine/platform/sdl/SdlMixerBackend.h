#pragma once
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

struct MixerLibrary;

// Sound through SDL_mixer on the default output device. One may be open at a
// time, as SDL_mixer has one device. Clips become mixer chunks on their first
// play and stay cached while the clip lives.
class SdlMixerBackend final : public AudioBackend {
public:
    // Null when no device opens; `error` then says why.
    static std::shared_ptr<SdlMixerBackend> Open(std::string& error);
    // The device, or, with a warning saying why, the silent backend.
    static std::shared_ptr<AudioBackend> OpenOrSilent();
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    std::string_view Name() const override { return "SDL_mixer"; }
    bool IsSilent() const override { return false; }
    VoiceId Start(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetMasterVolume(float volume) override;
    // Closing the device waits for the audio thread's current buffer (tens
    // of milliseconds), so it runs on a thread of its own.
    void CloseInBackground() override;

    // The mixer channel a voice plays on; -1 once another voice took it.
    int ChannelOf(VoiceId voice) const;
    static constexpr int channelCount = 32;

private:
    explicit SdlMixerBackend(const MixerLibrary& mixer);

    struct CachedChunk {
        std::weak_ptr<AudioClip> clip;
        Mix_Chunk* chunk = nullptr; // null: the device cannot play this clip
    };
    Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip);
    void DropExpiredChunks();
    void ApplyVolume(int channel);
    // Halts, frees the chunks and closes the device; once.
    void CloseDevice();

    const MixerLibrary& mixer;
    std::unordered_map<const AudioClip*, CachedChunk> chunks;
    // Per channel: the serial of the voice that owns it (0 for none), so a
    // stale voice never touches a channel another sound now uses.
    std::vector<std::uint64_t> owners;
    std::vector<float> volumes;
    float master = 1;
    std::uint64_t lastSerial = 0;
    // Set on the main thread before the closing thread starts; from then on
    // only that thread touches the mixer until the destructor joins it.
    bool closed = false;
    std::thread closer;
};

} // namespace engine
