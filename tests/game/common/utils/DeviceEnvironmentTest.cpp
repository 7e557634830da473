/*
 * Checks how DeviceEnvironment scores a machine and what its summary reports. Expected values come
 * from fixed tables, from the operating system (/proc/meminfo, the host name, the thread count)
 * and from SDL for a real window. The renderer entries are read from one process-wide record,
 * which some tests replace through SetCurrentRendererInfo and which opening a window fills. The
 * rating belongs to an engine run instead, so its test opens a run of its own.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowRunner.h"
#include "engine/net/NetworkReachability.h"
#include "engine/platform/RendererInfo.h"
#include "engine/platform/sdl/WindowRenderer.h"
#include "engine/runtime/RunContext.h"
#include "game/common/utils/DeviceEnvironment.h"
#include "support/SystemLibraryLeaks.h"

using KestinCommon::DeviceEnvironment;
using KestinCommon::PerformanceRating;

namespace {

// Puts back the renderer record a test replaced.
struct RendererInfoGuard {
    // Copied when the guard is built, so the guard must stand before the test's first change. The
    // destructor puts it back even when a failed ASSERT leaves the test early.
    engine::RendererInfo before = engine::CurrentRendererInfo();
    ~RendererInfoGuard() { engine::SetCurrentRendererInfo(before); }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A newline at the very end of the text adds no empty last line, so the number of lines equals
    // the number of entries.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of "name = value" in the summary; "?" when the line is missing.
std::string SummaryValue(const std::string& summary, const std::string& name) {
    // The name must start the line and be followed by " = ", so a longer name with the same
    // beginning does not match. For "processorCount = 8" the cut is at 14 + 3 = 17, which leaves
    // "8".
    for (const std::string& line : Lines(summary))
        if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
    return "?";
}

// MemTotal of /proc/meminfo in megabytes, as the kernel counts it.
long MemTotalMegabytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long kilobytes = 0;
    // Reads the first word of each line and drops the rest until the key turns up. A line
    // "MemTotal: 16384000 kB" gives 16384000 / 1024 = 16000. If the file cannot be read or lacks
    // the key, the loop ends and -1 is returned.
    while (in >> key) {
        if (key == "MemTotal:") {
            in >> kilobytes;
            return kilobytes / 1024;
        }
        in.ignore(1 << 10, '\n');
    }
    return -1;
}

TEST(DeviceEnvironment, ScoresByProcessorsAndMemoryWithTheLowTestFirst) {
    // The rows sit on both sides of the limits. Fewer than 4 processors or less than 1500 MB
    // scores 4, however good the other figure is: 3 processors with 16000 MB stay Low. A score of
    // 9 takes 8 processors with 1500 MB, or 6 processors with 5000 MB; 7 processors with 4999 MB
    // miss both and score 6.
    struct Case {
        int processors, megabytes, score;
        PerformanceRating rating;
    } cases[] = {
        {8, 1000, 4, PerformanceRating::Low},     {3, 16000, 4, PerformanceRating::Low},
        {4, 1499, 4, PerformanceRating::Low},     {4, 1500, 6, PerformanceRating::Middle},
        {6, 5000, 9, PerformanceRating::High},    {6, 4999, 6, PerformanceRating::Middle},
        {8, 1500, 9, PerformanceRating::High},    {7, 4999, 6, PerformanceRating::Middle},
        {64, 262144, 9, PerformanceRating::High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.megabytes) + " MB");
        EXPECT_EQ(DeviceEnvironment::ScoreOf(c.processors, c.megabytes), c.score);
        EXPECT_EQ(DeviceEnvironment::RatingOf(c.score), c.rating);
    }
    // Also tries scores the table above never yields: up to 5 is Low, 6 to 8 is Middle, and 9 and
    // up is High.
    const std::pair<int, PerformanceRating> bounds[] = {
        {0, PerformanceRating::Low},    {5, PerformanceRating::Low},  {6, PerformanceRating::Middle},
        {8, PerformanceRating::Middle}, {9, PerformanceRating::High}, {100, PerformanceRating::High},
    };
    for (const auto& [score, rating] : bounds) EXPECT_EQ(DeviceEnvironment::RatingOf(score), rating) << score;
}

TEST(DeviceEnvironment, RatesThisMachineFromWhatTheSystemSays) {
    // The rating belongs to the run: in a new one nothing is rated until asked.
    engine::RunContext run;
    engine::RunContext::Scope scope(run);
    EXPECT_EQ(DeviceEnvironment::PerformanceScore(), 0);
    // An unrated run reads High although its score is 0 and RatingOf(0) is Low, so the starting
    // rating is not derived from the score.
    EXPECT_EQ(DeviceEnvironment::PerformanceRating(), PerformanceRating::High);

    EXPECT_EQ(DeviceEnvironment::ProcessorCount(), static_cast<int>(std::thread::hardware_concurrency()));
    const long memTotal = MemTotalMegabytes();
    ASSERT_GT(memTotal, 0);
    // One megabyte of play, because the two figures may be rounded differently.
    EXPECT_NEAR(DeviceEnvironment::SystemMemorySize(), memTotal, 1);

    // Stores the score and rating in the run; the getters and the summary below show them only
    // after this call.
    DeviceEnvironment::CheckPerformance();
    const int score =
        DeviceEnvironment::ScoreOf(DeviceEnvironment::ProcessorCount(), DeviceEnvironment::SystemMemorySize());
    EXPECT_EQ(DeviceEnvironment::PerformanceScore(), score);
    EXPECT_EQ(DeviceEnvironment::PerformanceRating(), DeviceEnvironment::RatingOf(score));

    const std::string summary = DeviceEnvironment::GetSummary();
    EXPECT_EQ(SummaryValue(summary, "processorCount"), std::to_string(DeviceEnvironment::ProcessorCount()));
    EXPECT_EQ(SummaryValue(summary, "PerformanceScore"), std::to_string(score));
    EXPECT_EQ(SummaryValue(summary, "PerformanceRating"),
              std::string(engine::EnumToName(DeviceEnvironment::RatingOf(score))));
    char host[256] = {};
    // The array starts as zeros and its last byte is withheld from the call, so the name is
    // terminated even if it fills the rest.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(SummaryValue(summary, "deviceName"), host);
    EXPECT_NE(SummaryValue(summary, "processorType"), "");
    EXPECT_NE(SummaryValue(summary, "deviceModel"), "");
}

TEST(DeviceEnvironment, TheSummaryListsEveryEntryInOrderAndSaysNoneWithoutARenderer) {
    RendererInfoGuard guard;
    engine::SetCurrentRendererInfo({});
    const std::vector<std::string> lines = Lines(DeviceEnvironment::GetSummary());
    const std::vector<std::string> names{
        "deviceModel",        "deviceName",           "processorType",      "processorCount",
        "systemMemorySize",   "graphicsDeviceVendor", "graphicsDeviceName", "graphicsDeviceVersion",
        "graphicsMemorySize", "graphicsShaderLevel",  "maxTextureSize",     "PerformanceScore",
        "PerformanceRating",  "supportsImageEffects", "NetworkReachability"};
    // An ASSERT, because the loop below indexes the lines by the names' positions and must not run
    // past a shorter summary.
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i].rfind(names[i] + " = ", 0), 0u) << lines[i];

    const std::string summary = DeviceEnvironment::GetSummary();
    for (const char* name : {"graphicsDeviceVendor", "graphicsDeviceName", "graphicsDeviceVersion"})
        EXPECT_EQ(SummaryValue(summary, name), "none") << name;
    for (const char* name : {"graphicsMemorySize", "graphicsShaderLevel", "maxTextureSize"})
        EXPECT_EQ(SummaryValue(summary, name), "0") << name;
    EXPECT_EQ(SummaryValue(summary, "supportsImageEffects"), "False");
    const std::string reach = SummaryValue(summary, "NetworkReachability");
    // The connection differs from machine to machine, so the check is just that the text names a
    // value of the enum.
    EXPECT_TRUE(engine::EnumFromName<engine::NetworkReachability>(reach).has_value()) << reach;
    EXPECT_EQ(DeviceEnvironment::GetOpenGLVersion(), 0.0f);
}

TEST(DeviceEnvironment, TheOpenGLVersionIsReadOnlyFromAnOpenGLESText) {
    RendererInfoGuard guard;
    // The number after the "OpenGL ES" part counts, not the later driver version: the first row
    // reads 3.2, not 22.3. The "-CM" form is accepted too. Desktop OpenGL, other texts and an
    // empty one give 0.
    struct Case {
        const char* version;
        float read;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3.2f},
        {"OpenGL ES 2.0 (ANGLE 2.1.0)", 2.0f},
        {"OpenGL ES-CM 1.1", 1.1f},
        {"OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6", 0.0f},
        {"SDL 2.26.5", 0.0f},
        {"", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        engine::RendererInfo info;
        info.name = "test device";
        info.version = c.version;
        engine::SetCurrentRendererInfo(info);
        EXPECT_FLOAT_EQ(DeviceEnvironment::GetOpenGLVersion(), c.read);
    }
}

// The real renderer of a real window: what it reports reaches the summary,
// and closing the window takes it away again.
TEST(DeviceEnvironment, TheGraphicsEntriesComeFromTheOpenWindowsRenderer) {
    zavrel::Options options;
    if (!zavrel::WantsWindow(options)) GTEST_SKIP() << "no display";
    [[maybe_unused]] testsupport::IgnoreSystemLibraryLeaks systemLibraries;
    // Starts from an empty record, so whatever is found after opening the window must have come
    // from the window.
    engine::SetCurrentRendererInfo({});
    {
        std::unique_ptr<engine::WindowRenderer> window = engine::WindowRenderer::Open("Zavrel renderer test", 320, 240);
        ASSERT_TRUE(window);
        // A copy of the record, so the comparisons below keep their values whatever happens to the
        // record.
        const engine::RendererInfo info = engine::CurrentRendererInfo();
        ASSERT_TRUE(info.Exists());
        EXPECT_FALSE(info.vendor.empty());
        EXPECT_FALSE(info.version.empty());

        // What SDL itself says of the window's renderer.
        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(window->WindowId()));
        ASSERT_NE(renderer, nullptr);
        SDL_RendererInfo sdl{};
        ASSERT_EQ(SDL_GetRendererInfo(renderer, &sdl), 0);
        // SDL reports a width and a height limit; the record keeps the larger of the two.
        EXPECT_EQ(info.maxTextureSize, std::max(sdl.max_texture_width, sdl.max_texture_height));
        EXPECT_GT(info.maxTextureSize, 0);
        EXPECT_EQ(info.supportsRenderTargets, (sdl.flags & SDL_RENDERER_TARGETTEXTURE) != 0);
        // SDL's names for its OpenGL drivers begin with "opengl". Other drivers need not report an
        // OpenGL version or a shader level, so these checks are left out for them.
        if (std::string(sdl.name).rfind("opengl", 0) == 0) {
            EXPECT_NE(info.version.find("OpenGL"), std::string::npos) << info.version;
            EXPECT_GT(info.shaderLevel, 0);
        }

        const std::string summary = DeviceEnvironment::GetSummary();
        EXPECT_EQ(SummaryValue(summary, "graphicsDeviceName"), info.name);
        EXPECT_EQ(SummaryValue(summary, "graphicsDeviceVendor"), info.vendor);
        EXPECT_EQ(SummaryValue(summary, "graphicsDeviceVersion"), info.version);
        EXPECT_EQ(SummaryValue(summary, "maxTextureSize"), std::to_string(info.maxTextureSize));
        EXPECT_EQ(SummaryValue(summary, "supportsImageEffects"), info.supportsRenderTargets ? "True" : "False");
    }
    // The window pointer went out of scope with the block above, which destroyed the window and
    // must have emptied the record.
    EXPECT_FALSE(engine::CurrentRendererInfo().Exists()) << "the window is gone";
    EXPECT_EQ(SummaryValue(DeviceEnvironment::GetSummary(), "graphicsDeviceName"), "none");
}

} // namespace
