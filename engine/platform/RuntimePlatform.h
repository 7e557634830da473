/*
 * Settles the platform at compile time from the compiler's predefined macros, and gives the enum's
 * values their names as text.
 */
#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

namespace engine {

// The operating system the program was built for and runs on.
enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android };

constexpr RuntimePlatform CurrentPlatform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#else
    // The fallback, not a tested case: a target that matches none of the macros above also reports
    // LinuxPlayer.
    return RuntimePlatform::LinuxPlayer;
#endif
}

template <>
struct EnumNames<RuntimePlatform> {
    // The count is fixed, so a new platform needs both a row here and a larger size.
    static constexpr std::array<std::pair<std::string_view, RuntimePlatform>, 4> entries{{
        {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
        {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
        {"OSXPlayer", RuntimePlatform::OSXPlayer},
        {"Android", RuntimePlatform::Android},
    }};
};

} // namespace engine
