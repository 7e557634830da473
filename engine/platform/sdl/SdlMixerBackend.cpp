/*
 * Plays clips by turning each into a mixer chunk, giving it one of 32 channels and returning an id
 * that packs the channel with a serial. Pause, Resume, Stop and SetVolume go through ChannelOf,
 * which turns the id back into a channel and refuses ids whose serial no longer matches. Open
 * brings up the library, the SDL audio subsystem and then the device; the destructor undoes this
 * in reverse. Once CloseInBackground has set `closed`, voice and volume calls return before
 * reaching the mixer, because another thread is then halting channels and freeing chunks.
 */
#include "engine/platform/sdl/SdlMixerBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioAssets.h"
#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"
#include "engine/platform/sdl/MixerLibrary.h"

namespace engine {
namespace {

// Set once Open has succeeded and cleared as the destructor's last step, so a second Open is
// refused even while a closing thread is still at work.
bool deviceOpen = false;

// A voice id keeps its channel in the low 8 bits and its serial above: serial 3 on channel 5 is 3
// * 256 + 5 = 773.
constexpr int kChannelBits = 8;
constexpr VoiceId kChannelMask = (VoiceId{1} << kChannelBits) - 1;
static_assert(SdlMixerBackend::channelCount <= (1 << kChannelBits));

} // namespace

std::shared_ptr<AudioBackend> SdlMixerBackend::OpenOrSilent() {
    std::string error;
    if (auto device = Open(error)) return device;
    Log::Warning("No sound device could be opened (" + error + "); the game runs without sound");
    return std::make_shared<SilentAudioBackend>();
}

std::shared_ptr<SdlMixerBackend> SdlMixerBackend::Open(std::string& error) {
    if (deviceOpen) {
        error = "the sound device is already open";
        return nullptr;
    }
    const MixerLibrary* mixer = nullptr;
    try {
        mixer = &MixerLibrary::Get();
    } catch (const SharedLibraryError& e) {
        error = e.what();
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Without Ogg support the WAV sounds still play; Ogg clips then stay silent.
    mixer->Init(MIX_INIT_OGG);
    if (mixer->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = SDL_GetError();
        mixer->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mixer->AllocateChannels(channelCount);
    deviceOpen = true;
    return std::shared_ptr<SdlMixerBackend>(new SdlMixerBackend(*mixer));
}

SdlMixerBackend::SdlMixerBackend(const MixerLibrary& library)
    : mixer(library),
      owners(channelCount, 0),
      volumes(channelCount, 1.0f) {}

SdlMixerBackend::~SdlMixerBackend() {
    // A started closer already runs CloseDevice, so it is only waited for; calling it here too
    // would close the device twice. The library and the subsystem must outlast it.
    if (closer.joinable()) closer.join();
    else CloseDevice();
    mixer.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

void SdlMixerBackend::CloseDevice() {
    mixer.HaltChannel(-1);
    for (auto& [clip, cached] : chunks) {
        if (cached.chunk) mixer.FreeChunk(cached.chunk);
    }
    chunks.clear();
    mixer.CloseAudio();
}

void SdlMixerBackend::CloseInBackground() {
    if (closed) return;
    closed = true;
    closer = std::thread([this] { CloseDevice(); });
}

Mix_Chunk* SdlMixerBackend::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = chunks.find(clip.get());
    if (it != chunks.end()) {
        // The key is a bare address, so the weak pointer proves it is the same clip; an expired
        // one locks to null and never matches.
        if (it->second.clip.lock() == clip) return it->second.chunk;
        // Another clip at a freed one's address.
        if (it->second.chunk) mixer.FreeChunk(it->second.chunk);
        chunks.erase(it);
    }
    DropExpiredChunks();
    // The mixer converts to the device's format, so the bytes are not kept.
    std::string wav = EncodeWav(*clip);
    Mix_Chunk* chunk = mixer.LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) Log::Warning("Cannot play the sound \"" + clip->Name() + "\": " + SDL_GetError());
    // A failed load is cached as null too, so the clip is neither encoded nor warned about again
    // on later plays.
    chunks.emplace(clip.get(), CachedChunk{clip, chunk});
    return chunk;
}

void SdlMixerBackend::DropExpiredChunks() {
    for (auto it = chunks.begin(); it != chunks.end();) {
        if (it->second.clip.expired()) {
            // Freeing also halts every channel still playing it.
            if (it->second.chunk) mixer.FreeChunk(it->second.chunk);
            it = chunks.erase(it);
        } else {
            ++it;
        }
    }
}

VoiceId SdlMixerBackend::Start(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
    if (!clip || closed) return 0;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return 0;
    // Picked by hand so the volume is set before the first sample is mixed;
    // a paused channel still counts as playing.
    int channel = -1;
    for (int c = 0; c < channelCount; ++c) {
        if (!mixer.Playing(c)) {
            channel = c;
            break;
        }
    }
    // With all 32 channels busy the new sound is dropped; none is cut off for it.
    if (channel < 0) return 0;
    volumes[channel] = volume;
    ApplyVolume(channel);
    if (mixer.PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        owners[channel] = 0;
        return 0;
    }
    // Counting up first makes the first serial 1, so no id equals 0, which callers get for
    // failure.
    owners[channel] = ++lastSerial;
    return (lastSerial << kChannelBits) | static_cast<VoiceId>(channel);
}

int SdlMixerBackend::ChannelOf(VoiceId voice) const {
    if (voice == 0 || closed) return -1;
    const auto channel = static_cast<int>(voice & kChannelMask);
    const std::uint64_t serial = voice >> kChannelBits;
    // The range is checked first: 8 bits can name channel 255, but `owners` has 32 entries. A
    // voice that ended by itself still matches until its channel is given away.
    if (channel >= channelCount || owners[channel] != serial) return -1;
    return channel;
}

void SdlMixerBackend::Pause(VoiceId voice) {
    if (int c = ChannelOf(voice); c >= 0) mixer.Pause(c);
}

void SdlMixerBackend::Resume(VoiceId voice) {
    if (int c = ChannelOf(voice); c >= 0) mixer.Resume(c);
}

void SdlMixerBackend::Stop(VoiceId voice) {
    if (int c = ChannelOf(voice); c >= 0) {
        mixer.HaltChannel(c);
        owners[c] = 0;
    }
}

void SdlMixerBackend::SetVolume(VoiceId voice, float volume) {
    if (int c = ChannelOf(voice); c >= 0) {
        volumes[c] = volume;
        ApplyVolume(c);
    }
}

void SdlMixerBackend::SetMasterVolume(float volume) {
    master = volume;
    if (closed) return;
    for (int c = 0; c < channelCount; ++c) ApplyVolume(c);
}

void SdlMixerBackend::ApplyVolume(int channel) {
    float v = volumes[channel] * master;
    v = v > 0 ? std::min(v, 1.0f) : 0.0f; // NaN too
    // A voice at 0.5 under a master of 0.5 gives 0.25, which is 32 of the mixer's 128 steps.
    mixer.Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

} // namespace engine
