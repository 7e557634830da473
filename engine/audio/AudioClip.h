#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound ready to play. A clip read from a WAV file holds its samples,
// already decoded; a clip read from an Ogg stream keeps the stream (the
// window build's mixer decodes it) and its length from the stream headers,
// so the silent backend needs no decoder. Immutable once made.
class AudioClip {
public:
    // `samples` are interleaved 16-bit frames of `channels` each.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<std::int16_t> samples);
    static std::shared_ptr<AudioClip> FromEncoded(std::string name, int frequency, int channels, double length,
                                                  std::string encoded);

    const std::string& Name() const { return name; }
    // Seconds.
    double Length() const { return length; }
    int Frequency() const { return frequency; }
    int Channels() const { return channels; }

    bool IsDecoded() const { return encoded.empty(); }
    // Interleaved; empty for an encoded clip.
    const std::vector<std::int16_t>& Samples() const { return samples; }
    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // The Ogg stream; empty for a decoded clip.
    const std::string& Encoded() const { return encoded; }

private:
    AudioClip() = default;

    std::string name;
    int frequency = 0;
    int channels = 0;
    double length = 0;
    std::vector<std::int16_t> samples;
    std::string encoded;
};

} // namespace engine
