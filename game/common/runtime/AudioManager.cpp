/*
 * Runs the game's sound through two channels that Init creates on one scene object kept across
 * scene loads: a Single one for music and a Multiply one for effects. Every call after that
 * forwards to a channel, once the object's handle shows that it still lives. Init must therefore
 * come first; without it the setters and PauseBgm throw at the call, while the two play methods
 * hand the error to their task.
 */
#include "game/common/runtime/AudioManager.h"

#include <stdexcept>
#include <utility>

#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

namespace KestinCommon {
namespace {

constexpr const char* kNotInitialised = "AudioManager.Init has not run";

// The co_return is never reached, but it makes this a coroutine, so the throw goes to the task's
// promise instead of leaving the function as an ordinary exception.
engine::Task<AudioChannel::SourceHandle> Failed(const char* message) {
    throw std::logic_error(message);
    co_return AudioChannel::SourceHandle{};
}

} // namespace

void AudioManager::Init(std::shared_ptr<IAudioLoader> loader) {
    // Tests the live object, not a flag: once the object is destroyed, Init runs in full again and
    // replaces both channels.
    if (_instance) return;
    if (!loader) throw std::invalid_argument("AudioManager.Init needs a loader");
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("AudioManager.Init needs a running engine");
    engine::Scene& scene = engine->GetScene();
    engine::SceneObject* object = scene.CreateObject("[AudioManager]");
    _instance = object;
    _listener = object->AddComponent<engine::AudioListener>();
    scene.DontDestroyOnLoad(object);
    // Both channels share the same loader and the same parent object; only the type differs.
    _bgm = std::make_unique<AudioChannel>(object, loader, AudioChannel::Type::Single);
    _sfx = std::make_unique<AudioChannel>(object, loader, AudioChannel::Type::Multiply);
}

engine::AudioListener* AudioManager::GetAudioListener() { return _listener.Get(); }

// Checks the object rather than the channels: those of an engine that has
// ended are still set, on an object that is gone.
void AudioManager::Require() {
    if (!_instance) throw std::logic_error(kNotInitialised);
}

engine::Task<AudioChannel::SourceHandle> AudioManager::PlaySound(std::string assetName, bool loop) {
    if (!_instance) return Failed(kNotInitialised);
    return _sfx->Play(std::move(assetName), loop);
}

engine::Task<AudioChannel::SourceHandle> AudioManager::PlayBgm(std::string assetName) {
    if (!_instance) return Failed(kNotInitialised);
    // The fixed true is the loop argument, so music repeats until it is replaced, paused or
    // stopped.
    return _bgm->Play(std::move(assetName), true);
}

void AudioManager::PauseBgm() {
    Require();
    _bgm->Pause();
}

void AudioManager::SetBgmVolume(float v) {
    Require();
    _bgm->SetVolume(v);
}

void AudioManager::SetSfxVolume(float v) {
    Require();
    _sfx->SetVolume(v);
}

void AudioManager::SetBgmLevel(float v) {
    Require();
    _bgm->SetLevel(v);
}

void AudioManager::SetSfxLevel(float v) {
    Require();
    _sfx->SetLevel(v);
}

} // namespace KestinCommon
