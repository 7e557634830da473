#include "engine/audio/AudioAssets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {
namespace {

std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
std::uint64_t U64(const std::string& b, std::size_t at) {
    return U32(b, at) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

std::int16_t FromFloat(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(v * 32767.0));
}

constexpr std::uint32_t kPcm = 1;
constexpr std::uint32_t kFloat = 3;
constexpr std::uint32_t kExtensible = 0xFFFE;

std::string StemOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    return stem;
}

std::string LowerExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

std::shared_ptr<AudioClip> DecodeWav(const std::string& b, std::string name) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw AudioDecodeError("not a RIFF/WAVE file");

    std::size_t fmtAt = 0, fmtSize = 0, dataAt = 0, dataSize = 0;
    bool haveFmt = false, haveData = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string_view id(b.data() + at, 4);
        std::size_t size = U32(b, at + 4);
        std::size_t body = at + 8;
        std::size_t available = std::min(size, b.size() - body);
        if (id == "fmt " && !haveFmt) {
            fmtAt = body;
            fmtSize = available;
            haveFmt = true;
        } else if (id == "data" && !haveData) {
            // Streaming writers leave the size unset; a cut file keeps what is there.
            dataAt = body;
            dataSize = available;
            haveData = true;
        }
        if (size > b.size() - body) break;
        at = body + size + (size & 1);
    }
    if (!haveFmt || fmtSize < 16) throw AudioDecodeError("WAV file has no format chunk");
    if (!haveData) throw AudioDecodeError("WAV file has no data chunk");

    std::uint32_t format = U16(b, fmtAt);
    const int channels = static_cast<int>(U16(b, fmtAt + 2));
    const std::uint32_t rate = U32(b, fmtAt + 4);
    const std::size_t blockAlign = U16(b, fmtAt + 12);
    const std::uint32_t bits = U16(b, fmtAt + 14);
    if (format == kExtensible) {
        if (fmtSize < 40) throw AudioDecodeError("WAV extensible format chunk is too short");
        format = U16(b, fmtAt + 24);  // first two bytes of the sub-format GUID
    }
    if (format != kPcm && format != kFloat)
        throw AudioDecodeError("unsupported WAV encoding (format " + std::to_string(format) + ")");
    if (channels < 1 || channels > 8) throw AudioDecodeError("WAV channel count " + std::to_string(channels) + " is not supported");
    if (rate < 1000 || rate > 384000) throw AudioDecodeError("WAV sample rate " + std::to_string(rate) + " is not supported");
    if (blockAlign == 0 || blockAlign % static_cast<std::size_t>(channels) != 0)
        throw AudioDecodeError("WAV block size does not match its channels");
    // Samples sit in containers of this many bytes, valid bits at the top.
    const std::size_t width = blockAlign / static_cast<std::size_t>(channels);
    const bool widthOk = format == kPcm ? (width >= 1 && width <= 4) : (width == 4 || width == 8);
    if (!widthOk || bits == 0 || bits > width * 8)
        throw AudioDecodeError("unsupported WAV sample size (" + std::to_string(bits) + " bits)");

    const std::size_t frames = dataSize / blockAlign;
    std::vector<std::int16_t> samples;
    samples.reserve(frames * static_cast<std::size_t>(channels));
    const std::size_t end = dataAt + frames * blockAlign;
    for (std::size_t at = dataAt; at < end; at += width) {
        if (format == kFloat) {
            if (width == 4) {
                std::uint32_t raw = U32(b, at);
                float f;
                std::memcpy(&f, &raw, sizeof f);
                samples.push_back(FromFloat(f));
            } else {
                std::uint64_t raw = U64(b, at);
                double d;
                std::memcpy(&d, &raw, sizeof d);
                samples.push_back(FromFloat(d));
            }
        } else if (width == 1) {
            samples.push_back(static_cast<std::int16_t>((static_cast<int>(static_cast<std::uint8_t>(b[at])) - 128) * 256));
        } else {
            // The top two bytes of a little-endian container.
            samples.push_back(static_cast<std::int16_t>(U16(b, at + width - 2)));
        }
    }
    return AudioClip::FromSamples(std::move(name), static_cast<int>(rate), channels, std::move(samples));
}

std::shared_ptr<AudioClip> DecodeOgg(const std::string& b, std::string name) {
    constexpr std::size_t kHeader = 27;
    auto pageAt = [&](std::size_t from) { return b.find("OggS", from); };

    std::size_t at = pageAt(0);
    if (at != 0 || b.size() < kHeader) throw AudioDecodeError("not an Ogg stream");
    const std::uint32_t serial = U32(b, 14);
    const std::size_t segments = static_cast<std::uint8_t>(b[26]);
    const std::size_t body = kHeader + segments;
    if (body > b.size()) throw AudioDecodeError("Ogg stream is cut short");

    int channels = 0;
    std::uint32_t rate = 0;
    std::uint64_t preSkip = 0;
    if (b.size() >= body + 16 && b.compare(body, 7, "\x01vorbis") == 0) {
        channels = static_cast<std::uint8_t>(b[body + 11]);
        rate = U32(b, body + 12);
    } else if (b.size() >= body + 19 && b.compare(body, 8, "OpusHead") == 0) {
        channels = static_cast<std::uint8_t>(b[body + 9]);
        preSkip = U16(b, body + 10);
        rate = 48000;  // Opus positions always count 48 kHz samples
    } else {
        throw AudioDecodeError("Ogg stream holds neither Vorbis nor Opus");
    }
    if (channels < 1 || rate == 0) throw AudioDecodeError("Ogg stream has a broken identification header");

    // The last page of the stream tells how many samples it holds.
    constexpr std::uint64_t kNoPosition = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t last = 0;
    while (at != std::string::npos && at + kHeader <= b.size()) {
        const std::size_t count = static_cast<std::uint8_t>(b[at + 26]);
        if (at + kHeader + count > b.size()) break;
        std::size_t size = 0;
        for (std::size_t i = 0; i < count; ++i) size += static_cast<std::uint8_t>(b[at + kHeader + i]);
        const std::uint64_t granule = U64(b, at + 6);
        if (U32(b, at + 14) == serial && granule != kNoPosition) last = granule;
        at = pageAt(at + kHeader + count + size <= b.size() ? at + kHeader + count + size : at + 4);
    }
    const std::uint64_t frames = last > preSkip ? last - preSkip : 0;
    return AudioClip::FromEncoded(std::move(name), static_cast<int>(rate), channels,
                                  static_cast<double>(frames) / rate, b);
}

std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& path) {
    std::string ext = LowerExtension(path);
    if (ext == ".ogg") return DecodeOgg(bytes, StemOf(path));
    if (ext == ".wav") return DecodeWav(bytes, StemOf(path));
    if (bytes.compare(0, 4, "OggS") == 0) return DecodeOgg(bytes, StemOf(path));
    return DecodeWav(bytes, StemOf(path));
}

std::string EncodeWav(const AudioClip& clip) {
    if (!clip.IsDecoded()) throw std::logic_error("EncodeWav needs a decoded clip");
    auto put16 = [](std::string& s, std::uint32_t v) {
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
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, kPcm);
    put16(out, channels);
    put32(out, rate);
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
