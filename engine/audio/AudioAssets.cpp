/*
 * Decodes the bytes of a sound file into an AudioClip of 16-bit frames through libsndfile, writes
 * a clip out again as a WAV, and registers the clip loader and the audio components. Decoding
 * works from memory: the callbacks share one MemoryFile, whose position they move as libsndfile
 * seeks and reads. DecodeAudioClip collects blocks until one comes back short, then passes the
 * samples to AudioClip::FromSamples. Anything libsndfile rejects leaves as an AudioDecodeError.
 */
#include "engine/audio/AudioAssets.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {
namespace {

constexpr std::uint32_t kPcm = 1;

std::int16_t FromFloat(double v) {
    // Only NaN differs from itself. It has to go first, because clamp would let it through and
    // lround has no defined result for it.
    if (!(v == v)) return 0;
    v = std::clamp(v, -1.0, 1.0);
    // The scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, so -32768 is never produced.
    // 0.5 gives 16383.5, which rounds away from zero to 16384.
    return static_cast<std::int16_t>(std::lround(v * 32767.0));
}

std::string StemOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = stem.rfind('.');
    // Only the last extension goes ("a.b.ogg" gives "a.b"), and a name that starts with its only
    // dot, such as ".wav", stays whole.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    return stem;
}

// libsndfile reads the file from memory through these.
struct MemoryFile {
    // A reference, not a copy: the string must outlive the SNDFILE that reads through it.
    const std::string& bytes;
    sf_count_t at = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file->at + offset : size + offset;
    // Seeking exactly to the end is allowed. A refused seek leaves the position alone, so it stays
    // within 0..size, which MemoryRead's pointer arithmetic relies on.
    if (to < 0 || to > size) return -1;
    file->at = to;
    return to;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // Gives what is left when less than asked: with 10 bytes, position 8 and a count of 4, n is 2.
    // At the end it is 0.
    sf_count_t n = std::clamp<sf_count_t>(size - file->at, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, file->bytes.data() + file->at, static_cast<std::size_t>(n));
    file->at += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

} // namespace

std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& path) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) throw AudioDecodeError(std::string("the sound cannot be read: ") + sf_strerror(nullptr));
    // Declared after the memory file and the callbacks, so it closes the sound before they go,
    // also when one of the throws below is taken.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closing(sound, sf_close);
    if (info.channels < 1 || info.channels > 8)
        throw AudioDecodeError("channel count " + std::to_string(info.channels) + " is not supported");
    if (info.samplerate < 1000 || info.samplerate > 384000)
        throw AudioDecodeError("sample rate " + std::to_string(info.samplerate) + " is not supported");
    // libsndfile hands floating-point samples to 16-bit reads unscaled, so
    // those are read as floats and scaled here, clipped at full scale.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool floats = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;

    // Read to the end rather than trusting the header's frame count: a cut
    // file keeps its whole frames, and a lying header allocates nothing.
    const auto channels = static_cast<std::size_t>(info.channels);
    constexpr sf_count_t kBlock = 4096;
    std::vector<std::int16_t> samples;
    // Stays empty for integer formats, which are read straight into the samples.
    std::vector<double> block(floats ? static_cast<std::size_t>(kBlock) * channels : 0);
    for (;;) {
        const std::size_t have = samples.size();
        // Makes room for a full block before reading, 8192 values for stereo, and is cut back
        // below to what really arrived.
        samples.resize(have + static_cast<std::size_t>(kBlock) * channels);
        sf_count_t read = floats ? sf_readf_double(sound, block.data(), kBlock)
                                 : sf_readf_short(sound, samples.data() + have, kBlock);
        const std::size_t got = static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) * channels;
        samples.resize(have + got);
        for (std::size_t i = 0; floats && i < got; ++i) samples[have + i] = FromFloat(block[i]);
        // A short block means the end or an error; sf_error below tells them apart. A sound of
        // exactly 4096 frames takes a second pass that reads 0.
        if (read < kBlock) break;
    }
    if (sf_error(sound) != SF_ERR_NO_ERROR)
        throw AudioDecodeError(std::string("the sound cannot be decoded: ") + sf_strerror(sound));
    // Grown in blocks, the vector holds up to half as much again as the sound.
    samples.shrink_to_fit();
    return AudioClip::FromSamples(StemOf(path), info.samplerate, info.channels, std::move(samples));
}

std::string EncodeWav(const AudioClip& clip) {
    auto put16 = [](std::string& s, std::uint32_t v) {
        // Low byte first whatever the host's byte order, as WAV requires.
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    const auto& samples = clip.Samples();
    const auto channels = static_cast<std::uint32_t>(clip.Channels());
    const auto rate = static_cast<std::uint32_t>(clip.Frequency());
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and size, hence 36 of the 44 header bytes
    // plus the data.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, kPcm);
    put16(out, channels);
    put32(out, rate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The next field is the bytes
    // of one frame, here 4.
    put32(out, rate * channels * 2);
    put16(out, channels * 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

void RegisterAudioClipLoader(AssetStore& assets) {
    assets.RegisterLoader<AudioClip>({".wav", ".ogg"}, [](const std::string& bytes, const std::string& path) {
        return DecodeAudioClip(bytes, path);
    });
}

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>("AudioSource");
    registry.Register<AudioListener>("AudioListener");
}

} // namespace engine
