#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

// A started sound in a backend; 0 is none.
using VoiceId = std::uint64_t;

// What makes sources audible. Sources keep their own playback clock (see
// AudioSource), so whether a sound "is playing" never depends on the
// backend; a backend only renders what the sources start, pause and stop.
// Every call is made on the main thread; an unknown or finished voice is
// ignored.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual std::string_view Name() const = 0;
    virtual bool IsSilent() const = 0;

    // Starts the clip from its beginning; 0 when it cannot be heard (no free
    // channel, a stream the device cannot decode).
    virtual VoiceId Start(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;
    virtual void Stop(VoiceId voice) = 0;
    // 0..1, before the master volume.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // The listener's volume, 0..1, over every voice.
    virtual void SetMasterVolume(float volume) = 0;
    // Silences everything and lets the device go without making the caller
    // wait for it (a quitting game has a record to save meanwhile). Every
    // later call is ignored; the destructor finishes the close.
    virtual void CloseInBackground() {}
};

// Headless runs and machines without a sound device: nothing is rendered,
// every voice gets an id so sources behave exactly as with a device.
class SilentAudioBackend final : public AudioBackend {
public:
    std::string_view Name() const override { return "silent"; }
    bool IsSilent() const override { return true; }
    VoiceId Start(const std::shared_ptr<AudioClip>&, bool, float) override { return ++lastVoice; }
    void Pause(VoiceId) override {}
    void Resume(VoiceId) override {}
    void Stop(VoiceId) override {}
    void SetVolume(VoiceId, float) override {}
    void SetMasterVolume(float) override {}

private:
    VoiceId lastVoice = 0;
};

} // namespace engine
