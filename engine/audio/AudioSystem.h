#pragma once
#include <memory>
#include <string_view>

#include "engine/audio/AudioBackend.h"

namespace engine {

// Owns the backend sources play through for one run. Made at start-up,
// beside the engine, with the backend the platform opened (the sound device,
// or nothing headless); the newest one is current. Without any, sources play
// through a silent backend, so tests and tools need none.
class AudioSystem {
public:
    // Silent.
    AudioSystem() : AudioSystem(nullptr) {}
    // Null means silent.
    explicit AudioSystem(std::shared_ptr<AudioBackend> backend);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& Backend() const { return *backend; }

    // The run is over: sound stops now and the device is let go while the
    // game saves and tears down (see AudioBackend::CloseInBackground).
    void BeginShutdown() { backend->CloseInBackground(); }

    // Null when none exists.
    static AudioSystem* Current();
    // The current system's backend, else the shared silent one.
    static std::shared_ptr<AudioBackend> CurrentBackend();

    // The listener's volume, kept across systems; clamped to 0..1.
    static float MasterVolume() { return masterVolume; }
    static void SetMasterVolume(float volume);

private:
    std::shared_ptr<AudioBackend> backend;
    AudioSystem* previous = nullptr;
    static inline float masterVolume = 1;
};

} // namespace engine
