/*
 * Gives audio tests clips made in memory and a backend that records requests instead of playing
 * them. RecordingBackend keeps one entry for each Start, in order, and never removes it, so a
 * voice can still be examined after it was stopped.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

namespace audiotest {

// A silent clip of exactly `seconds` at a low rate, so tests stay small.
inline std::shared_ptr<engine::AudioClip> Clip(double seconds, std::string name = "clip", int rate = 1000) {
    // Adding 0.5 rounds to the nearest sample: 0.6 s at 1000 gives 600 even if the product falls
    // just short.
    return engine::AudioClip::FromSamples(std::move(name), rate, 1,
                                          std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate + 0.5), 0));
}

// Writes down what sources ask of a backend.
class RecordingBackend final : public engine::AudioBackend {
public:
    struct Voice {
        std::string clip;
        bool loop = false;
        float volume = 0;
        bool paused = false;
        bool stopped = false;
    };

    std::string_view Name() const override { return "recording"; }
    bool IsSilent() const override { return true; }
    engine::VoiceId Start(const std::shared_ptr<engine::AudioClip>& clip, bool loop, float volume) override {
        voices.push_back({clip->Name(), loop, volume});
        // The size after the push is the id, so ids start at 1 and 0 is never handed out.
        return voices.size();
    }
    void Pause(engine::VoiceId v) override { At(v).paused = true; }
    void Resume(engine::VoiceId v) override { At(v).paused = false; }
    void Stop(engine::VoiceId v) override { At(v).stopped = true; }
    void SetVolume(engine::VoiceId v, float volume) override { At(v).volume = volume; }
    void SetMasterVolume(float volume) override { master = volume; }

    // Undoes the offset of Start. An id that was never given out, 0 included, makes at() throw.
    Voice& At(engine::VoiceId v) { return voices.at(v - 1); }

    std::vector<Voice> voices;
    // Stays at -1 until a master volume is set, which no ordinary volume would be.
    float master = -1;
};

} // namespace audiotest
