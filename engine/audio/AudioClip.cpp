/*
 * Builds clips, checking the rate, channel count and whole frames first, so that a finished clip
 * always divides evenly into frames.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<std::int16_t> samples) {
    if (frequency <= 0 || channels <= 0)
        throw std::invalid_argument("AudioClip needs a positive rate and channel count");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("AudioClip samples are not whole frames");
    // make_shared cannot reach the private constructor.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->frequency = frequency;
    clip->channels = channels;
    clip->samples = std::move(samples);
    // 88200 samples in 2 channels are 44100 frames, which at 44100 Hz last 1.0 s.
    clip->length = static_cast<double>(clip->Frames()) / frequency;
    return clip;
}

} // namespace engine
