#pragma once

#include <SDL2/SDL_mixer.h>

namespace engine {

// SDL_mixer, loaded when a sound device is first opened. Linked in, it and
// the decoders it links (MIDI synthesis with its sound fonts, MOD, MP3,
// Opus, FLAC) would be loaded by every run, headless ones included: some
// 5 ms of every start and 2.5 MiB of memory.
struct MixerLibrary {
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;

    // Loaded once and kept until the process ends. Throws
    // SharedLibraryError saying what is missing; a later call tries again.
    static const MixerLibrary& Get();
};

} // namespace engine
