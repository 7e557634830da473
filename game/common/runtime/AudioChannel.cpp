/*
 * Plays clips through audio sources it adds to one scene object. Play starts a routine that loads
 * the clip, picks a source, sets it up and answers the caller through a completion. The sources
 * are held as handles because the scene can destroy them at any time, so the methods that walk the
 * list first drop the dead ones. Volume and level are stored separately and multiplied, both for
 * sources already there and for each new sound.
 */
#include "game/common/runtime/AudioChannel.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/runtime/Engine.h"

namespace KestinCommon {
namespace {

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; } // NaN becomes 0

// Turns the completion into a task, so the caller can await it while the routine that fills it
// runs on its own.
engine::Task<AudioChannel::SourceHandle> Await(engine::Completion<AudioChannel::SourceHandle> done) {
    co_return co_await done;
}

} // namespace

AudioChannel::AudioChannel(engine::SceneObject* parent, std::shared_ptr<IAudioLoader> loader, Type type)
    : _parent(parent),
      _loader(std::move(loader)),
      _type(type) {
    if (!parent) throw std::invalid_argument("AudioChannel needs a parent object");
    // Tests the member, since the parameter has been moved from by now.
    if (!_loader) throw std::invalid_argument("AudioChannel needs a loader");
}

AudioChannel::~AudioChannel() = default;

void AudioChannel::SetVolume(float v) {
    _volume = Clamp01(v);
    DropDestroyedSources();
    // Volume 0.5 with level 0.4 gives 0.2; setting either one leaves the other as it was.
    for (auto& source : _sources) source->SetVolume(_volume * _level);
}

void AudioChannel::SetLevel(float v) {
    _level = Clamp01(v);
    DropDestroyedSources();
    for (auto& source : _sources) source->SetVolume(_volume * _level);
}

// Failures reach the caller through the returned task when it is awaited, including those found
// before loading starts.
engine::Task<AudioChannel::SourceHandle> AudioChannel::Play(std::string clipName, bool loop) {
    engine::Completion<SourceHandle> done;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        done.SetException(std::make_exception_ptr(std::logic_error("AudioChannel.Play needs a running engine")));
    } else if (!_parent) {
        done.SetException(std::make_exception_ptr(std::logic_error("The audio channel's object has been destroyed")));
    } else {
        // Bound to the object: a play pending when it goes is dropped.
        engine->Routines().Start(PlayRoutine(alive, this, _loader, std::move(clipName), loop, done), _parent->Token());
    }
    return Await(std::move(done));
}

// The channel may be destroyed during the load, so self must not be touched until alive has been
// checked. The loader is held by its own shared pointer and lasts through the wait regardless.
engine::Task<void> AudioChannel::PlayRoutine(std::weak_ptr<int> alive, AudioChannel* self,
                                             std::shared_ptr<IAudioLoader> loader, std::string clipName, bool loop,
                                             engine::Completion<SourceHandle> done) {
    // A request dropped with its object still answers whoever awaits it.
    struct Settle {
        engine::Completion<SourceHandle> done;
        // This runs on every way out, also after a result was set, so it relies on the completion
        // keeping its first answer.
        ~Settle() {
            done.SetException(std::make_exception_ptr(std::logic_error("The sound was dropped with its audio object")));
        }
    } settle{done};
    try {
        std::shared_ptr<engine::AudioClip> clip = co_await loader->AsyncLoadAudioClip(std::move(clipName));
        if (alive.expired()) throw std::logic_error("The audio channel was destroyed while its sound was loading");
        // Picked after the load, so overlapping requests pick in the order their loads finish.
        engine::AudioSource* source = self->PickSource();
        source->SetLoop(loop);
        source->SetClip(clip);
        source->SetVolume(self->_volume * self->_level);
        if (loop) {
            source->Play();
        } else {
            source->PlayOneShot(clip);
        }
        // The caller gets the source once playback has been started, not when the sound ends.
        done.SetResult(SourceHandle(source));
    } catch (...) {
        done.SetException(std::current_exception());
    }
}

engine::AudioSource* AudioChannel::PickSource() {
    engine::SceneObject* parent = _parent.Get();
    if (!parent) throw std::logic_error("The audio channel's object has been destroyed");
    DropDestroyedSources();
    if (_type == Type::Single) {
        // A single channel reuses one source, so each new sound is set up on the source of the one
        // before.
        if (_sources.empty()) _sources.emplace_back(parent->AddComponent<engine::AudioSource>());
        return _sources.front().Get();
    }
    // A paused source is still in use: taking it would lose what it holds.
    for (auto& source : _sources) {
        if (!source->IsPlaying() && !source->IsPaused()) return source.Get();
    }
    // A source is added only when none is free, so the list grows to the largest number in use at
    // once.
    return _sources.emplace_back(parent->AddComponent<engine::AudioSource>()).Get();
}

void AudioChannel::DropDestroyedSources() {
    // Catches both sources already gone and those still reachable but marked for destruction.
    std::erase_if(_sources, [](const SourceHandle& s) { return !s || s->IsDestroying(); });
}

void AudioChannel::Pause() {
    DropDestroyedSources();
    for (auto& source : _sources) source->Pause();
}

void AudioChannel::Resume() {
    DropDestroyedSources();
    for (auto& source : _sources) source->Play();
}

void AudioChannel::Stop() {
    DropDestroyedSources();
    // Stopped sources stay in the list for PickSource to use again.
    for (auto& source : _sources) source->Stop();
}

} // namespace KestinCommon
