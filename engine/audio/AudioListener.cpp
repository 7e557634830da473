/*
 * Forwards the listener's volume to AudioSystem's static master volume, so no listener object is
 * needed.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

float AudioListener::Volume() { return AudioSystem::MasterVolume(); }

void AudioListener::SetVolume(float volume) { AudioSystem::SetMasterVolume(volume); }

} // namespace engine
