/*
 * Plays one main voice and a list of one-shots, judging their progress by the unscaled frame clock
 * instead of asking the backend. Begin, Hold, Release and Halt move a single voice between states
 * and pass the change to the backend that started it, if that still exists. The public controls
 * apply these steps to the voices, while IsPlaying, IsPaused and Time only compute from the clock
 * fields.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Sixty steps of 1/60 s do not add up to exactly one second in doubles.
constexpr double kEndTolerance = 1e-6;

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; } // NaN becomes 0

double Now() { return engine::Time::UnscaledTime(); }

} // namespace

void AudioSource::Fields(FieldBinder& b) {
    b("clip", clip);
    b("loop", loop);
    b("volume", volume);
    b("mute", mute);
    // Bound values do not pass through SetVolume, so the range is enforced here.
    volume = Clamp01(volume);
}

// Drops the voices instead of holding them, so enabling the source again resumes none of them.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> value) {
    if (value == clip) return;
    if (main) {
        Halt(*main);
        main.reset();
    }
    clip = std::move(value);
}

void AudioSource::SetVolume(float value) {
    volume = Clamp01(value);
    ApplyVolumes();
}

void AudioSource::SetMute(bool value) {
    mute = value;
    ApplyVolumes();
}

bool AudioSource::CanPlay(const char* operation) const {
    if (IsActiveAndEnabled()) return true;
    Log::Warning(std::string("AudioSource.") + operation + ": cannot play a disabled audio source");
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    for (Voice& v : oneShots) {
        if (v.paused) Release(v);
    }
    // A main voice held before its end continues and is not restarted. One that is over falls
    // through and starts anew.
    if (main && main->paused && !Over(*main)) {
        Release(*main);
        return;
    }
    if (main) {
        Halt(*main);
        main.reset();
    }
    if (!clip) return;
    main.emplace(Voice{});
    main->clip = clip;
    // Copied into the voice, so a later SetLoop takes effect only at the next start.
    main->loop = loop;
    Begin(*main);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !CanPlay("PlayOneShot")) return;
    // One-shots that ended stay in the list until this sweep or Stop; without it the list would
    // grow with every call.
    std::erase_if(oneShots, [this](const Voice& v) { return Over(v); });
    Voice& v = oneShots.emplace_back();
    v.clip = std::move(oneShot);
    v.scale = Clamp01(volumeScale);
    Begin(v);
}

void AudioSource::Pause() {
    if (main && !Over(*main)) Hold(*main);
    for (Voice& v : oneShots) {
        if (!Over(v)) Hold(v);
    }
}

void AudioSource::UnPause() {
    if (main && main->paused) Release(*main);
    for (Voice& v : oneShots) {
        if (v.paused) Release(v);
    }
}

void AudioSource::Stop() {
    if (main) Halt(*main);
    main.reset();
    for (Voice& v : oneShots) Halt(v);
    oneShots.clear();
}

bool AudioSource::IsPlaying() const {
    auto sounding = [this](const Voice& v) { return !v.paused && !Over(v); };
    if (main && sounding(*main)) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), sounding);
}

bool AudioSource::IsPaused() const {
    auto held = [this](const Voice& v) { return v.paused && !Over(v); };
    if (main && held(*main)) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), held);
}

double AudioSource::Time() const {
    if (!main || Over(*main)) return 0;
    const double position = Position(*main);
    const double length = main->clip->Length();
    // 2.5 s into a looping 1 s clip reads as 0.5.
    if (main->loop && length > 0) return std::fmod(position, length);
    return std::min(position, length);
}

double AudioSource::Position(const Voice& v) const { return v.paused ? v.heldAt : std::max(0.0, Now() - v.startedAt); }

bool AudioSource::Over(const Voice& v) const {
    // A looping clip of zero length counts as over at once; otherwise it would play forever, and
    // Time relies on a positive length for fmod.
    if (v.loop && v.clip->Length() > 0) return false;
    return Position(v) >= v.clip->Length() - kEndTolerance;
}

float AudioSource::VolumeOf(const Voice& v) const { return mute ? 0.0f : volume * v.scale; }

void AudioSource::Begin(Voice& v) {
    v.startedAt = Now();
    v.paused = false;
    std::shared_ptr<AudioBackend> backend = AudioSystem::CurrentBackend();
    v.id = backend->Start(v.clip, v.loop, VolumeOf(v));
    // A voice id means something only to the backend that issued it, so later calls go to this one
    // even if another becomes current.
    v.backend = backend;
}

void AudioSource::Halt(Voice& v) {
    if (auto backend = v.backend.lock()) backend->Stop(v.id);
    v.id = 0;
}

void AudioSource::Hold(Voice& v) {
    if (v.paused) return;
    // Must be read before paused is set, since Position then returns heldAt itself.
    v.heldAt = Position(v);
    v.paused = true;
    if (auto backend = v.backend.lock()) backend->Pause(v.id);
}

void AudioSource::Release(Voice& v) {
    if (!v.paused) return;
    // Shifts the start so the pause does not count: held at 2 s and released at clock 20, the
    // voice gets startedAt 18 and goes on from 2 s.
    v.startedAt = Now() - v.heldAt;
    v.paused = false;
    if (auto backend = v.backend.lock()) backend->Resume(v.id);
}

void AudioSource::ApplyVolumes() {
    auto apply = [this](Voice& v) {
        if (auto backend = v.backend.lock()) backend->SetVolume(v.id, VolumeOf(v));
    };
    if (main) apply(*main);
    for (Voice& v : oneShots) apply(v);
}

} // namespace engine
