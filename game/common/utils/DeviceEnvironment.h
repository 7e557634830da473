#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

namespace KestinCommon {

enum class PerformanceRating : std::int32_t { High = 0, Middle = 1, Low = 2 };

} // namespace KestinCommon

template <>
struct engine::EnumNames<KestinCommon::PerformanceRating> {
    static constexpr std::array<std::pair<std::string_view, KestinCommon::PerformanceRating>, 3> entries{{
        {"High", KestinCommon::PerformanceRating::High},
        {"Middle", KestinCommon::PerformanceRating::Middle},
        {"Low", KestinCommon::PerformanceRating::Low},
    }};
};

namespace KestinCommon {

// The machine the game runs on: a one-text summary and a coarse
// performance rating. The graphics figures are those of the window's
// renderer; without a window they read "none" and 0. Any thread.
class DeviceEnvironment {
public:
    // 0 until CheckPerformance runs in this run.
    static int PerformanceScore();
    // High until CheckPerformance runs in this run.
    static KestinCommon::PerformanceRating PerformanceRating();

    // Rates this machine by its processors and memory.
    static void CheckPerformance();
    // 4 with fewer than 4 processors or under 1500 MB, else 9 with more than
    // 7 processors or 5000 MB or more, else 6.
    static int ScoreOf(int processorCount, int systemMemorySize);
    // 5 or less Low, 6 to 8 Middle, 9 or more High.
    static KestinCommon::PerformanceRating RatingOf(int score);

    // The first number of the renderer's version text when it is OpenGL ES
    // ("OpenGL ES 3.2 Mesa" gives 3.2); 0 otherwise.
    static float GetOpenGLVersion();

    // "name = value" lines: deviceModel, deviceName, processorType,
    // processorCount, systemMemorySize, graphicsDeviceVendor,
    // graphicsDeviceName, graphicsDeviceVersion, graphicsMemorySize,
    // graphicsShaderLevel, maxTextureSize, PerformanceScore,
    // PerformanceRating, supportsImageEffects, NetworkReachability. Sizes in
    // megabytes, enumerations and booleans by name.
    static std::string GetSummary();

    // The machine's own answers.
    // The product name in the firmware's tables (with its maker) or the
    // board's device-tree model; "n/a" when the machine tells neither.
    static std::string DeviceModel();
    // The host name.
    static std::string DeviceName();
    // The processor's model name, else the machine architecture.
    static std::string ProcessorType();
    // Logical processors online.
    static int ProcessorCount();
    // Physical memory in megabytes.
    static int SystemMemorySize();

private:
    // The rating follows every score written.
    static void SetPerformanceScore(int score);
};

} // namespace KestinCommon
