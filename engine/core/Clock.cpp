/*
 * Derives every reading from UtcTicks, which adds an adjustable offset to either the system clock
 * or a pinned instant. The state is atomic, so readers need no lock.
 */
#include "engine/core/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {
namespace {

std::atomic<std::int64_t> offsetTicks{0};
std::atomic<bool> frozen{false};
std::atomic<std::int64_t> frozenTicks{0};

std::int64_t SystemUtcTicks() {
    using namespace std::chrono;
    // One tick is 100 ns: 1,500 ns since 1970 become 15 ticks.
    auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return Clock::UnixEpochTicks + since / 100;
}

} // namespace

std::int64_t Clock::UtcTicks() {
    if (frozen.load()) return frozenTicks.load() + offsetTicks.load();
    return SystemUtcTicks() + offsetTicks.load();
}

// The offset is looked up for the given instant, so daylight saving time is respected.
std::int64_t Clock::LocalOffsetTicks(std::int64_t utcTicks) {
    std::time_t seconds = static_cast<std::time_t>((utcTicks - UnixEpochTicks) / TicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff) * TicksPerSecond;
}

std::int64_t Clock::LocalTicks() {
    std::int64_t utc = UtcTicks();
    return utc + LocalOffsetTicks(utc);
}

std::int64_t Clock::UnixMilliseconds() { return (UtcTicks() - UnixEpochTicks) / TicksPerMillisecond; }

void Clock::Advance(double seconds) {
    // Advance(1.5) adds 15,000,000 ticks, also while frozen.
    offsetTicks += static_cast<std::int64_t>(std::llround(seconds * TicksPerSecond));
}

void Clock::Freeze(std::int64_t utcTicks) {
    offsetTicks = 0;
    frozenTicks = utcTicks;
    // Set last, so a reader that sees the clock become frozen also sees its instant.
    frozen = true;
}

void Clock::Reset() {
    frozen = false;
    offsetTicks = 0;
}

} // namespace engine
