#pragma once
#include <cstdint>

namespace engine {

// Wall clock of the device. Ticks are 100 ns intervals since 0001-01-01 00:00.
// Tests move it forward or pin it; game code only reads it.
class Clock {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
    // Ticks of 1970-01-01 00:00 on the same scale.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    static std::int64_t UtcTicks();
    static std::int64_t LocalTicks();
    static std::int64_t UnixMilliseconds();
    // Offset of local time from UTC at the given UTC instant, in ticks.
    static std::int64_t LocalOffsetTicks(std::int64_t utcTicks);

    static void Advance(double seconds);
    // Pins the clock to a UTC instant; it stands still until Advance or Reset.
    static void Freeze(std::int64_t utcTicks);
    static void Reset();
};

} // namespace engine
