/*
 * Keeps a duration as a single signed 64-bit tick count and derives everything else from it. The
 * From factories multiply whole units up to ticks, the component getters cut the count back down
 * with integer division, and the Total getters divide in floating point to keep the fraction.
 * Operators return new values and leave their operands alone.
 */
#pragma once
#include <compare>
#include <cstdint>

namespace KestinCommon {

// A signed duration in 100 ns ticks. Its components (days, hours 0-23,
// minutes 0-59, seconds 0-59, ...) all carry the duration's sign.
class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t tickCount) : ticks(tickCount) {}

    static constexpr TimeSpan FromMilliseconds(std::int64_t milliseconds) {
        return TimeSpan(milliseconds * TicksPerMillisecond);
    }
    static constexpr TimeSpan FromSeconds(std::int64_t seconds) { return TimeSpan(seconds * TicksPerSecond); }
    static constexpr TimeSpan FromMinutes(std::int64_t minutes) { return TimeSpan(minutes * TicksPerMinute); }
    static constexpr TimeSpan FromHours(std::int64_t hours) { return TimeSpan(hours * TicksPerHour); }
    // The product must fit in 64 bits, which for days means roughly 10.6 million either way.
    static constexpr TimeSpan FromDays(std::int64_t days) { return TimeSpan(days * TicksPerDay); }

    constexpr std::int64_t Ticks() const { return ticks; }
    constexpr int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    // Dividing before taking the remainder drops the smaller units first: 3725 s is 62 whole
    // minutes, and 62 % 60 leaves 2. Both operations truncate toward zero, so -65 s gives -1
    // minute and -5 seconds.
    constexpr int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks / TicksPerMillisecond % 1000); }

    // The cast comes before the division, otherwise the fraction would be lost: 36 hours gives
    // 1.5.
    constexpr double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }

    constexpr TimeSpan operator-() const { return TimeSpan(-ticks); }
    constexpr TimeSpan operator+(TimeSpan other) const { return TimeSpan(ticks + other.ticks); }
    constexpr TimeSpan operator-(TimeSpan other) const { return TimeSpan(ticks - other.ticks); }
    // Compares the tick count, the one data member, and supplies == as well.
    constexpr auto operator<=>(const TimeSpan&) const = default; // NOLINT(modernize-use-nullptr)

private:
    std::int64_t ticks = 0;
};

} // namespace KestinCommon
