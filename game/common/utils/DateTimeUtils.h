#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "game/common/utils/DateTime.h"

namespace KestinCommon {

// Instants for the windows and timers: timestamps count from BaseTime, game
// instants are local ticks read through engine::Clock.
class DateTimeUtils {
public:
    // 1970-01-01 00:00:00 UTC, the epoch of every timestamp here.
    static constexpr DateTime BaseTime{engine::Clock::UnixEpochTicks, DateTimeKind::Utc};

    // Local time now as "yyyy_MM_dd_HH_mm_ss" (2024_03_05_14_07_09).
    static std::string DefaultNowDateTimeStr();
    // Local time now as "yyyyMMddHHmm".
    static std::string SimpleNowDateTimeStr();
    // Seconds, with fraction, from BaseTime to the UTC time now.
    static double NowDateTimestampInSec();
    static double NowDateTimestampInMilli();

    // Local date-time of a timestamp, with the zone offset in force at that
    // instant. std::out_of_range past year 9999 or before year 1.
    static DateTime ToMilliDataTime(std::int64_t timestampInMilli);
    static DateTime ToSecDataTime(std::int64_t timestampInSec);

    static std::string ToMilliDateTimeStrFormat(std::int64_t timestampInMilli, std::string_view format);
    static std::string ToSecDateTimeStrFormat(std::int64_t timestampInSec, std::string_view format);

    // True when the local time of day of the timestamp lies strictly between
    // the times of day of the two texts ("09:30", "18:00"). A window over
    // midnight (start later than end) never matches. FormatError when a text
    // is not a date-time.
    static bool InTheTimeSpan(std::int64_t timestampInSec, std::string_view startTime, std::string_view endTime);

    // Whole seconds from the local time now until local tick `tick` plus
    // `day` days, truncated toward zero; negative once that moment has
    // passed. Saturates at the 32-bit limits.
    static int GetRemainSec(std::int64_t tick, int day);
};

} // namespace KestinCommon
