#pragma once
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/common/utils/TimeSpan.h"

namespace KestinCommon {

enum class DateTimeKind { Unspecified, Utc, Local };

// An instant as 100 ns ticks since 0001-01-01 00:00 (proleptic Gregorian),
// with a kind telling whether the ticks are local, UTC or not said.
// The game stores the same ticks, so DateTime(tick) reads a saved value.
class DateTime {
public:
    // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;

    constexpr DateTime() = default;
    // std::out_of_range outside 0 to MaxTicks.
    constexpr explicit DateTime(std::int64_t tickCount, DateTimeKind timeKind = DateTimeKind::Unspecified)
        : ticks(tickCount),
          kind(timeKind) {
        if (tickCount < 0 || tickCount > MaxTicks) throw std::out_of_range("DateTime outside 0001-01-01 to 9999-12-31");
    }
    // std::out_of_range for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // Local time now, from engine::Clock.
    static DateTime Now();
    static DateTime UtcNow();
    // Midnight of the local date now.
    static DateTime Today();

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    std::int64_t Ticks() const { return ticks; }
    DateTimeKind Kind() const { return kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    int Hour() const { return TimeOfDay().Hours(); }
    int Minute() const { return TimeOfDay().Minutes(); }
    int Second() const { return TimeOfDay().Seconds(); }
    int Millisecond() const { return TimeOfDay().Milliseconds(); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks % TimeSpan::TicksPerDay); }
    DateTime Date() const { return DateTime(ticks - ticks % TimeSpan::TicksPerDay, kind); }

    // All of these throw std::out_of_range when the result leaves the range.
    DateTime AddTicks(std::int64_t value) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime AddDays(std::int64_t days) const;
    DateTime AddHours(std::int64_t hours) const;
    DateTime AddMinutes(std::int64_t minutes) const;
    DateTime AddSeconds(std::int64_t seconds) const;
    DateTime AddMilliseconds(std::int64_t milliseconds) const;

    // With the zone offset in force at this instant. Unspecified counts as
    // UTC for ToLocalTime and as local for ToUniversalTime.
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // Custom or one-letter standard date-time pattern ("MM/dd/yyyy",
    // "yyyy_MM_dd_HH_mm_ss", "d", ...), English names. FormatError on a
    // broken pattern.
    std::string ToString(std::string_view format) const;

    // Compares the ticks only, whatever the kinds.
    bool operator==(const DateTime& other) const { return ticks == other.ticks; }
    std::strong_ordering operator<=>(const DateTime& other) const { return ticks <=> other.ticks; }
    TimeSpan operator-(const DateTime& other) const { return TimeSpan(ticks - other.ticks); }
    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return AddTicks(-span.Ticks()); }

private:
    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

} // namespace KestinCommon
