/*
 * Converts Unix timestamps to local date-times and texts, tests daily windows and counts down to
 * local instants. Timestamp conversions all pass through FromUnixTicks, which checks the range
 * before narrowing. GetRemainSec bypasses that path and compares against local clock ticks, so its
 * tick must be local too, not UTC.
 */
#include "game/common/utils/DateTimeUtils.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "game/common/utils/DateTimeFormat.h"

namespace KestinCommon {
namespace {

DateTime FromUnixTicks(__int128 sinceEpoch) {
    // The sum stays in 128 bits until the range check has passed; a large millisecond or second
    // count times its tick factor could overflow 64 bits and land inside the valid range.
    __int128 ticks = sinceEpoch + engine::Clock::UnixEpochTicks;
    if (ticks < 0 || ticks > DateTime::MaxTicks) throw std::out_of_range("Timestamp outside the calendar");
    return DateTime(static_cast<std::int64_t>(ticks), DateTimeKind::Utc).ToLocalTime();
}

} // namespace

std::string DateTimeUtils::DefaultNowDateTimeStr() { return DateTime::Now().ToString("yyyy_MM_dd_HH_mm_ss"); }

std::string DateTimeUtils::SimpleNowDateTimeStr() { return DateTime::Now().ToString("yyyyMMddHHmm"); }

double DateTimeUtils::NowDateTimestampInSec() { return (DateTime::UtcNow() - BaseTime).TotalSeconds(); }

double DateTimeUtils::NowDateTimestampInMilli() { return (DateTime::UtcNow() - BaseTime).TotalMilliseconds(); }

DateTime DateTimeUtils::ToMilliDataTime(std::int64_t timestampInMilli) {
    return FromUnixTicks(static_cast<__int128>(timestampInMilli) * TimeSpan::TicksPerMillisecond);
}

DateTime DateTimeUtils::ToSecDataTime(std::int64_t timestampInSec) {
    return FromUnixTicks(static_cast<__int128>(timestampInSec) * TimeSpan::TicksPerSecond);
}

std::string DateTimeUtils::ToMilliDateTimeStrFormat(std::int64_t timestampInMilli, std::string_view format) {
    return ToMilliDataTime(timestampInMilli).ToString(format);
}

std::string DateTimeUtils::ToSecDateTimeStrFormat(std::int64_t timestampInSec, std::string_view format) {
    return ToSecDataTime(timestampInSec).ToString(format);
}

bool DateTimeUtils::InTheTimeSpan(std::int64_t timestampInSec, std::string_view startTime, std::string_view endTime) {
    // Only the time of day is kept, so a date in the text has no effect except through zone
    // conversion.
    TimeSpan start = DateTimeFormat::Parse(startTime).TimeOfDay();
    TimeSpan end = DateTimeFormat::Parse(endTime).TimeOfDay();
    TimeSpan now = ToSecDataTime(timestampInSec).TimeOfDay();
    return start < now && now < end;
}

int DateTimeUtils::GetRemainSec(std::int64_t tick, int day) {
    // 128 bits: a stored tick plus a large day count must not wrap around.
    __int128 remainTicks =
        static_cast<__int128>(tick) + static_cast<__int128>(day) * TimeSpan::TicksPerDay - engine::Clock::LocalTicks();
    // With 1.9 seconds left this gives 1; less than one second on either side gives 0.
    __int128 seconds = remainTicks / TimeSpan::TicksPerSecond; // truncates toward zero
    // Clamping precedes the cast: 30000 days is 2,592,000,000 seconds, which does not fit a 32-bit
    // int.
    return static_cast<int>(
        std::clamp<__int128>(seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace KestinCommon
