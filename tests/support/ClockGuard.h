#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/core/Clock.h"

namespace testsupport {

// Pins the time zone and, optionally, the engine clock for one test; both
// are process-wide, so they are put back when the guard goes.
class ClockGuard {
public:
    explicit ClockGuard(const char* zone = "UTC", std::optional<std::int64_t> frozenUtc = std::nullopt) {
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        UseZone(zone);
        if (frozenUtc) engine::Clock::Freeze(*frozenUtc);
    }
    ~ClockGuard() {
        if (savedTz) setenv("TZ", savedTz->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        engine::Clock::Reset();
    }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;

    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> savedTz;
};

} // namespace testsupport
