#include "engine/platform/sdl/MixerLibrary.h"

#include <memory>
#include <utility>

#include "engine/core/SharedLibrary.h"

namespace engine {
namespace {

// The entry points and the library they point into, freed never.
struct Loaded {
    std::unique_ptr<SharedLibrary> library;
    MixerLibrary api;
};

#ifdef __EMSCRIPTEN__
// A page loads no libraries: SDL_mixer is linked in.
const Loaded* Load() {
    auto loaded = std::make_unique<Loaded>();
    MixerLibrary* mixer = &loaded->api;
    mixer->Init = &::Mix_Init;
    mixer->Quit = &::Mix_Quit;
    mixer->OpenAudio = &::Mix_OpenAudio;
    mixer->CloseAudio = &::Mix_CloseAudio;
    mixer->AllocateChannels = &::Mix_AllocateChannels;
    mixer->LoadWAV_RW = &::Mix_LoadWAV_RW;
    mixer->FreeChunk = &::Mix_FreeChunk;
    mixer->PlayChannel = &::Mix_PlayChannel;
    mixer->Playing = &::Mix_Playing;
    mixer->Pause = &::Mix_Pause;
    mixer->Resume = &::Mix_Resume;
    mixer->HaltChannel = &::Mix_HaltChannel;
    mixer->Volume = &::Mix_Volume;
    return loaded.release();
}
#else
const Loaded* Load() {
    // The soname this build's headers describe.
    auto library = std::make_unique<SharedLibrary>("libSDL2_mixer-2.0.so.0");
    auto loaded = std::make_unique<Loaded>();
    MixerLibrary* mixer = &loaded->api;
    library->Bind(mixer->Init, "Mix_Init");
    library->Bind(mixer->Quit, "Mix_Quit");
    library->Bind(mixer->OpenAudio, "Mix_OpenAudio");
    library->Bind(mixer->CloseAudio, "Mix_CloseAudio");
    library->Bind(mixer->AllocateChannels, "Mix_AllocateChannels");
    library->Bind(mixer->LoadWAV_RW, "Mix_LoadWAV_RW");
    library->Bind(mixer->FreeChunk, "Mix_FreeChunk");
    library->Bind(mixer->PlayChannel, "Mix_PlayChannel");
    library->Bind(mixer->Playing, "Mix_Playing");
    library->Bind(mixer->Pause, "Mix_Pause");
    library->Bind(mixer->Resume, "Mix_Resume");
    library->Bind(mixer->HaltChannel, "Mix_HaltChannel");
    library->Bind(mixer->Volume, "Mix_Volume");
    loaded->library = std::move(library);
    return loaded.release();
}
#endif

} // namespace

const MixerLibrary& MixerLibrary::Get() {
    // A failed load leaves the static unset, so the next call tries again.
    static const Loaded* loaded = Load();
    return loaded->api;
}

} // namespace engine
