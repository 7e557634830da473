#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

// Plays one assigned clip (looped or not) and any number of clips once on
// top of it. Playback is timed by the frame clock, unscaled like real sound,
// the same on every backend: a 1 s clip started before a frame stops playing
// once the frames after it add up to 1 s.
class AudioSource : public Component {
public:
    void Fields(FieldBinder& b) override;
    void OnDisable() override;
    void OnDestroy() override;

    const std::shared_ptr<AudioClip>& Clip() const { return clip; }
    // Another clip stops the assigned one that is playing; one-shots go on.
    void SetClip(std::shared_ptr<AudioClip> value);
    bool Loop() const { return loop; }
    // Read when Play starts the assigned clip.
    void SetLoop(bool value) { loop = value; }
    float Volume() const { return volume; }
    // Clamped to 0..1; applies at once to everything this source plays.
    void SetVolume(float value);
    bool Mute() const { return mute; }
    void SetMute(bool value);

    // A paused source continues (its one-shots too); otherwise the assigned
    // clip starts from its beginning. Nothing without a clip.
    void Play();
    // On top of whatever plays; Clip() is left as it is. volumeScale 0..1
    // multiplies the source's volume.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    void Pause();
    // Continues what Pause held; nothing else.
    void UnPause();
    // Ends the assigned clip and every one-shot.
    void Stop();

    // Something sounds: the assigned clip or a one-shot, not paused, not over.
    bool IsPlaying() const;
    bool IsPaused() const;
    // Seconds into the assigned clip (within the current loop); 0 when it
    // does not play.
    double Time() const;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double startedAt = 0; // frame clock at position 0
        double heldAt = 0;    // position while paused
        float scale = 1;
        bool loop = false;
        bool paused = false;
        VoiceId id = 0;
        std::weak_ptr<AudioBackend> backend;
    };

    bool CanPlay(const char* operation) const;
    double Position(const Voice& v) const;
    bool Over(const Voice& v) const;
    float VolumeOf(const Voice& v) const;
    void Begin(Voice& v);
    void Halt(Voice& v);
    void Hold(Voice& v);
    void Release(Voice& v);
    void ApplyVolumes();

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    bool mute = false;
    std::optional<Voice> main;
    std::vector<Voice> oneShots;
};

} // namespace engine
