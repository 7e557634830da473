/*
 * Converts between 100 ns tick counts and calendar fields, does checked date arithmetic and moves
 * values between local time and UTC. The calendar work is left to std::chrono by shifting day
 * numbers to its 1970 epoch and back. The Add methods for larger units scale their argument to
 * ticks and meet in AddTicks. The current time and the zone offset come from engine::Clock.
 */
#include "game/common/utils/DateTime.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "game/common/utils/DateTimeFormat.h"

namespace KestinCommon {
namespace {

namespace chr = std::chrono;

// Days from 1970-01-01 back to 0001-01-01.
constexpr int daysBeforeUnixEpoch = 719'162;

// Whole division drops the time of day. Tick 0 gives day -719162, which chrono reads as
// 0001-01-01.
chr::year_month_day CivilDate(std::int64_t ticks) {
    auto days = static_cast<int>(ticks / TimeSpan::TicksPerDay) - daysBeforeUnixEpoch;
    return chr::year_month_day{chr::sys_days{chr::days{days}}};
}

// Near either end of the range a zone offset can push the ticks outside it, where the DateTime
// constructor would throw; conversions stop at the limit instead.
std::int64_t Clamped(std::int64_t ticks) { return std::clamp<std::int64_t>(ticks, 0, DateTime::MaxTicks); }

// Signed overflow is undefined in C++, so the product is checked. A huge count ends in the same
// exception type as a result outside the calendar.
std::int64_t Scaled(std::int64_t value, std::int64_t scale) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(value, scale, &result)) throw std::out_of_range("DateTime addition overflows");
    return result;
}

} // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind timeKind)
    : kind(timeKind) {
    // The month is tested before DaysInMonth is called, since that throws by itself for a month
    // outside 1 to 12.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        throw std::out_of_range("No such date or time");
    }
    chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                             chr::day{static_cast<unsigned>(day)}};
    std::int64_t days = chr::sys_days{date}.time_since_epoch().count() + daysBeforeUnixEpoch;
    ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
            second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::Now() { return DateTime(engine::Clock::LocalTicks(), DateTimeKind::Local); }
DateTime DateTime::UtcNow() { return DateTime(engine::Clock::UtcTicks(), DateTimeKind::Utc); }
DateTime DateTime::Today() { return Now().Date(); }

bool DateTime::IsLeapYear(int year) { return chr::year{year}.is_leap(); }

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) throw std::out_of_range("Month must be 1 to 12");
    // Resolves to the month's real end: February gives 29 in 2024 and 28 in 2023.
    auto last = chr::year{year} / chr::month{static_cast<unsigned>(month)} / chr::last;
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int DateTime::Year() const { return static_cast<int>(CivilDate(ticks).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).day())); }

// Day 0 gives (0 + 1) % 7 = 1, Monday; day 6 gives 7 % 7 = 0, Sunday.
int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<int>((ticks / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::AddTicks(std::int64_t value) const {
    std::int64_t result = 0;
    if (__builtin_add_overflow(ticks, value, &result)) throw std::out_of_range("DateTime addition overflows");
    // The check above stops only 64-bit overflow; a negative sum or one past MaxTicks is refused
    // by this constructor.
    return DateTime(result, kind);
}

DateTime DateTime::AddDays(std::int64_t days) const { return AddTicks(Scaled(days, TimeSpan::TicksPerDay)); }
DateTime DateTime::AddHours(std::int64_t hours) const { return AddTicks(Scaled(hours, TimeSpan::TicksPerHour)); }
DateTime DateTime::AddMinutes(std::int64_t minutes) const {
    return AddTicks(Scaled(minutes, TimeSpan::TicksPerMinute));
}
DateTime DateTime::AddSeconds(std::int64_t seconds) const {
    return AddTicks(Scaled(seconds, TimeSpan::TicksPerSecond));
}
DateTime DateTime::AddMilliseconds(std::int64_t milliseconds) const {
    return AddTicks(Scaled(milliseconds, TimeSpan::TicksPerMillisecond));
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local) return *this;
    return DateTime(Clamped(ticks + engine::Clock::LocalOffsetTicks(ticks)), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) return *this;
    // The offset belongs to the UTC instant, so guess it once and correct it
    // with the offset found there (this settles across a DST change).
    std::int64_t guess = ticks - engine::Clock::LocalOffsetTicks(ticks);
    // In a zone going from +1 to +2 at 01:00 UTC, local 01:30 that day first takes +2 and guesses
    // 23:30 the day before. The offset there is +1, which gives 00:30.
    std::int64_t utc = ticks - engine::Clock::LocalOffsetTicks(guess);
    return DateTime(Clamped(utc), DateTimeKind::Utc);
}

std::string DateTime::ToString(std::string_view format) const { return DateTimeFormat::Format(*this, format); }

} // namespace KestinCommon
