/*
 * Loads the game's sounds through the asset store and judges them by their samples: length,
 * loudness, and how they begin and end. Measure reduces a clip to a few numbers, and the test
 * holds these against the limits in its table and then checks the total size on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioAssets.h"
#include "engine/runtime/Engine.h"

namespace {

struct Stats {
    double peak = 0;
    double rmsDb = 0;
    double meanStep = 0; // mean |x[i+1] - x[i]|
    double first = 0, last = 0;
};

// Needs at least two samples, for the ends and for the divisor of meanStep.
Stats Measure(const engine::AudioClip& clip) {
    Stats s;
    const auto& x = clip.Samples();
    double sum = 0, steps = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Scales 16-bit samples to the range from -1 to just under 1.
        const double v = x[i] / 32768.0;
        s.peak = std::max(s.peak, std::abs(v));
        sum += v * v;
        if (i > 0) steps += std::abs(v - x[i - 1] / 32768.0);
    }
    // The mean square is not rooted, so the factor is 10 and not 20: a steady 0.1 gives 0.01, or
    // -20 dB. Pure silence gives minus infinity and fails the lower limit.
    s.rmsDb = 10 * std::log10(sum / static_cast<double>(x.size()));
    s.meanStep = steps / static_cast<double>(x.size() - 1);
    s.first = x.front() / 32768.0;
    s.last = x.back() / 32768.0;
    return s;
}

// The four sounds the game names, as shipped: they decode, they are neither
// clipped nor too quiet, loops join without a click and one-shots start and
// end in silence.
TEST(ShippedSounds, ArePlayableLevelledAndJoinCleanly) {
    engine::Engine world({ZAVREL_ASSETS_DIR, {}});
    engine::RegisterAudioClipLoader(world.Assets());
    struct Case {
        const char* address;
        bool loop;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"bg", true, 8, 16}, {"rain", true, 4, 12}, {"btn", false, 0.02, 0.3}, {"tanchuang", false, 0.3, 2}};
    std::uintmax_t bytes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string* path = world.Assets().AddressPath(c.address);
        ASSERT_NE(path, nullptr) << "addressed by its name";
        auto clip = world.Assets().Load<engine::AudioClip>(*path);
        ASSERT_TRUE(clip);
        // The asset path carries no extension, so it is added to find the file.
        bytes += std::filesystem::file_size(std::filesystem::path(ZAVREL_ASSETS_DIR) / (*path + ".wav"));
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->Frequency(), 22050);
        EXPECT_GE(clip->Length(), c.minSeconds);
        EXPECT_LE(clip->Length(), c.maxSeconds);

        const Stats s = Measure(*clip);
        EXPECT_LT(s.peak, 0.95) << "headroom: nothing clips";
        EXPECT_GT(s.rmsDb, -30);
        EXPECT_LT(s.rmsDb, -10);
        if (c.loop) {
            // A loop jumps from the last sample straight to the first. With a mean step of 0.01
            // that jump must stay under 0.03.
            EXPECT_LT(std::abs(s.last - s.first), 3 * s.meanStep) << "the loop's seam is no bigger than any other step";
        } else {
            EXPECT_LT(std::abs(s.first), 0.01);
            EXPECT_LT(std::abs(s.last), 0.01);
        }
    }
    EXPECT_LT(bytes, 1536u * 1024u);
}

} // namespace
