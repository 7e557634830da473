#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound ready to play: its samples, decoded, so every backend knows its
// length. Immutable once made.
class AudioClip {
public:
    // `samples` are interleaved 16-bit frames of `channels` each.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<std::int16_t> samples);

    const std::string& Name() const { return name; }
    // Seconds.
    double Length() const { return length; }
    int Frequency() const { return frequency; }
    int Channels() const { return channels; }

    // Interleaved.
    const std::vector<std::int16_t>& Samples() const { return samples; }
    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }

private:
    AudioClip() = default;

    std::string name;
    int frequency = 0;
    int channels = 0;
    double length = 0;
    std::vector<std::int16_t> samples;
};

} // namespace engine
