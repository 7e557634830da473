/*
 * Builds WAV files byte by byte in memory and checks what DecodeAudioClip makes of them, then
 * loads fixture sounds through an AssetStore. The Put functions write little-endian numbers, Chunk
 * and Fmt use them to form the parts of a file, and Riff wraps the parts up. This lets a case vary
 * one header field or sample layout and state the exact 16-bit samples, or the reason for refusal,
 * that it expects. The loader test goes through files on disk, by path and by address, and covers
 * missing and undecodable ones too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/async/Awaiters.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioClip.h"
#include "support/TestWorld.h"

namespace {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. Bits above the lower
// sixteen are dropped, so Put32 can pass its halves on.
void Put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}
// The size field counts the body without its padding. "abc" is written with size 3 but takes four
// bytes, because RIFF chunks start at even offsets.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    Put32(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    if (body.size() % 2) s.push_back('\0');
    return s;
}
// Width is the bytes one sample takes up, bits how many of them count. They differ for 24-bit
// samples in 4-byte containers. The plain form is 16 bytes long, the extensible one 40.
std::string Fmt(std::uint32_t tag, int channels, std::uint32_t rate, int width, int bits, bool extensible = false) {
    std::string f;
    Put16(f, extensible ? 0xFFFE : tag);
    Put16(f, channels);
    Put32(f, rate);
    // Bytes per second, followed by bytes per frame: 8000 Hz stereo with 2-byte samples gives
    // 32000 and 4.
    Put32(f, rate * channels * width);
    Put16(f, channels * width);
    // An extensible header names the container's size here, the valid bits below.
    Put16(f, extensible ? width * 8 : bits);
    if (extensible) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask, 2 of tag
        // and 14 for the rest of the GUID.
        Put16(f, 22);
        Put16(f, bits);
        Put32(f, 0);
        Put16(f, tag); // the sub-format GUID starts with the format tag
        // The length is given explicitly because the bytes contain zeros, at which a plain string
        // literal would be cut off.
        f += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return f;
}
std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The 4 is for "WAVE", which the RIFF size includes; the eight bytes of "RIFF" and the size
    // itself are left out.
    Put32(s, static_cast<std::uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
std::string Floats(std::vector<float> values) {
    std::string s;
    for (float f : values) {
        std::uint32_t raw;
        // Copies the bits unchanged; Put32 then fixes the byte order.
        std::memcpy(&raw, &f, 4);
        Put32(s, raw);
    }
    return s;
}
std::string Doubles(std::vector<double> values) {
    std::string s;
    for (double d : values) {
        std::uint64_t raw;
        std::memcpy(&raw, &d, 8);
        Put64(s, raw);
    }
    return s;
}

// Integer formats keep their top 16 bits: 8-bit 0xFF is 127 above the midpoint 0x80, so 127 * 256
// = 32512, and the 24-bit bytes 01 34 12 give 0x1234. Floats are clamped to -1..1, scaled by 32767
// and rounded: 0.5 gives 16383.5, hence 16384, and -1 gives -32767, not -32768. In the cut file
// the data chunk claims 1000 bytes but has 6; at 4 bytes per stereo frame one frame survives and
// the last two bytes are dropped.
TEST(WavDecoding, EverySampleFormatBecomes16BitFrames) {
    struct Case {
        const char* name;
        std::string file;
        int channels;
        std::vector<std::int16_t> samples;
    };
    // Three little-endian samples: the lowest value, the highest, and 0x1234, whose two bytes
    // differ so that a swap would show.
    const std::string s16 = std::string("\x00\x80\xFF\x7F\x34\x12", 6);
    const Case cases[] = {
        {"8-bit unsigned",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)) + Chunk("data", std::string("\x00\x80\xFF", 3))),
         1,
         {-32768, 0, 32512}},
        {"16-bit", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("data", s16)), 1, {-32768, 32767, 0x1234}},
        {"24-bit keeps the top bytes",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 3, 24)) + Chunk("data", std::string("\xFF\x00\x80\x01\x34\x12", 6))),
         1,
         {-32768, 0x1234}},
        {"32-bit integer",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 4, 32)) + Chunk("data", std::string("\x00\x00\xFF\x7F", 4))),
         1,
         {32767}},
        {"24 valid bits in 32-bit containers",
         Riff(Chunk("fmt ", Fmt(1, 1, 8000, 4, 24, true)) + Chunk("data", std::string("\x00\x00\x00\xC0", 4))),
         1,
         {-16384}},
        {"float, clamped",
         Riff(Chunk("fmt ", Fmt(3, 1, 8000, 4, 32)) + Chunk("data", Floats({1.0f, -1.0f, 0.5f, 2.0f, -3.0f}))),
         1,
         {32767, -32767, 16384, 32767, -32767}},
        {"double",
         Riff(Chunk("fmt ", Fmt(3, 1, 8000, 8, 64)) + Chunk("data", Doubles({-0.5, 0.25}))),
         1,
         {-16384, 8192}},
        {"extensible stereo",
         Riff(Chunk("fmt ", Fmt(1, 2, 8000, 2, 16, true)) + Chunk("data", s16.substr(0, 4))),
         2,
         {-32768, 32767}},
        {"other chunks first, odd sizes padded",
         Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("junk", "x") + Chunk("data", s16)),
         1,
         {-32768, 32767, 0x1234}},
        {"a cut data chunk keeps its whole frames",
         Riff(Chunk("fmt ", Fmt(1, 2, 8000, 2, 16))) + "data" + std::string("\xE8\x03\x00\x00", 4) + s16,
         2,
         {-32768, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = engine::DecodeAudioClip(c.file, "x.wav");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), 8000);
        EXPECT_EQ(clip->Samples(), c.samples);
        // The samples are interleaved, so the length comes from frames: two stereo samples are one
        // frame, 1/8000 s.
        EXPECT_DOUBLE_EQ(clip->Length(), static_cast<double>(c.samples.size() / c.channels) / 8000);
    }
}

TEST(WavDecoding, RefusesWhatItCannotPlayWithAReason) {
    // Two mono 16-bit frames of silence, shared by cases whose fault lies in the header.
    const std::string data = Chunk("data", std::string(4, '\0'));
    struct Case {
        std::string file;
        const char* reason;
    };
    // The library's own words follow ours.
    const Case cases[] = {
        {"", "Format not recognised"},
        {"RIFF\x04\x00\x00\x00WAVX", "Format not recognised"},
        {Riff(data), "cannot be read"},
        {Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16))), "No 'data' chunk"},
        {Riff(Chunk("fmt ", Fmt(2, 1, 8000, 2, 16)) + data), "ADPCM"},
        {Riff(Chunk("fmt ", Fmt(1, 0, 8000, 2, 16)) + data), "Channel count is zero"},
        {Riff(Chunk("fmt ", Fmt(1, 1, 0, 2, 16)) + data), "cannot be read"},
        {Riff(Chunk("fmt ", Fmt(1, 1, 100, 2, 16)) + data), "sample rate 100 is not supported"},
        {Riff(Chunk("fmt ", Fmt(3, 1, 8000, 2, 16)) + data), "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            engine::DecodeAudioClip(c.file, "x.wav");
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "decoded";
        } catch (const engine::AudioDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// The samples include both ends of the 16-bit range. -32768 would be lost if the values passed
// through the float scaling, which bottoms out at -32767.
TEST(WavDecoding, EncodedClipsDecodeToTheSameSamples) {
    auto clip = engine::AudioClip::FromSamples("pair", 22050, 2, {0, -1, 32767, -32768, 12345, -321});
    auto again = engine::DecodeAudioClip(engine::EncodeWav(*clip), "pair.wav");
    EXPECT_EQ(again->Samples(), clip->Samples());
    EXPECT_EQ(again->Channels(), 2);
    EXPECT_EQ(again->Frequency(), 22050);
}

// The address is taken by value so that it lives in the coroutine's frame across the suspension.
// The two outputs are plain pointers and must outlive the routine.
engine::Task<void> LoadByAddress(std::string address, std::shared_ptr<engine::AudioClip>* out, bool* done) {
    auto load = engine::Engine::Current()->Assets().LoadAddressedAsync<engine::AudioClip>(std::move(address));
    *out = co_await load;
    *done = true;
}

// The order matters: the check that nothing but plain log messages appeared has to come before
// "broken" is loaded, which logs an error.
TEST(AudioClipLoader, LoadsWavAndOggByPathAndByAddress) {
    testsupport::TestWorld world(ZAVREL_TEST_FIXTURES "/audio");
    engine::AssetStore& assets = world.engine->Assets();
    engine::RegisterAudioClipLoader(assets);

    auto beep = assets.Load<engine::AudioClip>("beep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->Name(), "beep");
    EXPECT_DOUBLE_EQ(beep->Length(), 0.25);
    EXPECT_EQ(beep->Frequency(), 8000);

    auto tone = assets.Load<engine::AudioClip>("tone");
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->Name(), "tone");
    EXPECT_NEAR(tone->Length(), 0.5, 1e-9);
    EXPECT_EQ(tone->Channels(), 2);
    EXPECT_EQ(tone->Frequency(), 22050);
    // 0.5 s at 22050 Hz, counted in frames, so the stereo clip holds twice as many samples.
    ASSERT_EQ(tone->Frames(), 11025u);
    const auto& samples = tone->Samples();
    // About a quarter of full scale.
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 8000) << "the Vorbis stream is decoded, not silence";

    EXPECT_EQ(assets.Load<engine::AudioClip>("no-such-sound"), nullptr);
    for (const auto& m : world.logged)
        EXPECT_EQ(m.kind, engine::LogKind::Log) << "a missing sound is not an error: " << m.text;
    EXPECT_EQ(assets.Load<engine::AudioClip>("broken"), nullptr);
    EXPECT_TRUE(world.Logged("broken.wav", engine::LogKind::Error));

    std::shared_ptr<engine::AudioClip> byAddress, missing;
    // A missing clip leaves its pointer null, just as it started, so the flag is what proves that
    // the await came back.
    bool found = false, notFound = false;
    world.engine->StartRoutine(LoadByAddress("beep", &byAddress, &found));
    world.engine->StartRoutine(LoadByAddress("nothing", &missing, &notFound));
    // The clip is cached by now, yet the awaiting routine does not finish within StartRoutine; it
    // needs frames to run.
    EXPECT_FALSE(found);
    world.Frames(2);
    ASSERT_TRUE(found && notFound);
    // Compares pointers: both ways of loading must share one clip object.
    EXPECT_EQ(byAddress, beep) << "the cached clip";
    EXPECT_EQ(missing, nullptr);
}

} // namespace
