#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<std::int16_t> samples) {
    if (frequency <= 0 || channels <= 0) throw std::invalid_argument("AudioClip needs a positive rate and channel count");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("AudioClip samples are not whole frames");
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->frequency = frequency;
    clip->channels = channels;
    clip->samples = std::move(samples);
    clip->length = static_cast<double>(clip->Frames()) / frequency;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromEncoded(std::string name, int frequency, int channels, double length,
                                                  std::string encoded) {
    if (frequency <= 0 || channels <= 0 || !(length >= 0))
        throw std::invalid_argument("AudioClip needs a positive rate and channel count and a length");
    if (encoded.empty()) throw std::invalid_argument("AudioClip stream is empty");
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->frequency = frequency;
    clip->channels = channels;
    clip->length = length;
    clip->encoded = std::move(encoded);
    return clip;
}

} // namespace engine
