/*
 * Tracks which audio system is current, so that sources can find their backend through static
 * calls. A new system takes over and remembers the one before it, which becomes current again when
 * the new one is destroyed.
 */
#include "engine/audio/AudioSystem.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

AudioSystem* current = nullptr;

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; } // NaN becomes 0

} // namespace

AudioSystem::AudioSystem(std::shared_ptr<AudioBackend> chosen) : backend(std::move(chosen)) {
    // Has to come before the calls below, which use the backend unchecked.
    if (!backend) backend = std::make_shared<SilentAudioBackend>();
    // A volume set before this system existed carries over to its backend.
    backend->SetMasterVolume(masterVolume);
    previous = current;
    current = this;
    Log::Info(std::string("Sound: ") + std::string(backend->Name()));
}

AudioSystem::~AudioSystem() {
    if (current == this) current = previous;
    // Sources hold their voices weakly; once the backend is gone they no
    // longer reach it.
    backend.reset();
}

AudioSystem* AudioSystem::Current() { return current; }

std::shared_ptr<AudioBackend> AudioSystem::CurrentBackend() {
    if (current) return current->backend;
    // One lasting instance, because sources keep only weak pointers and a temporary backend would
    // expire at once.
    static const std::shared_ptr<AudioBackend> silent = std::make_shared<SilentAudioBackend>();
    return silent;
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume = Clamp01(volume);
    if (current) current->backend->SetMasterVolume(masterVolume);
}

} // namespace engine
