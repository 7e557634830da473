/*
 * Covers the DateTime value type and the formatting and parsing behind it: calendar fields against
 * ticks, range errors, arithmetic, zone conversion, custom and standard patterns, and the texts
 * Parse accepts or refuses. Tests that depend on the current time or on a zone use the
 * DateTimeZoned fixture, which starts them at a fixed instant in UTC; they then switch the zone or
 * advance the clock themselves. Pattern and parse tables run as parameterised tests, one test for
 * each row. Since equality of DateTime values ignores the kind, the kind is checked separately
 * where it matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/Clock.h"
#include "game/common/utils/DateTime.h"
#include "game/common/utils/DateTimeFormat.h"

using engine::Clock;
using KestinCommon::DateTime;
using KestinCommon::DateTimeFormat;
using KestinCommon::DateTimeKind;
using KestinCommon::FormatError;
using KestinCommon::TimeSpan;

#include "support/ClockGuard.h"

namespace {

// 2024-03-05 14:07:09 UTC, a Tuesday.
constexpr std::int64_t marchFifthUtc = Clock::UnixEpochTicks + 1'709'647'629LL * Clock::TicksPerSecond;

// Pins the clock and the zone for each test.
class DateTimeZoned : public ::testing::Test {
protected:
    static void UseZone(const char* zone) { testsupport::ClockGuard::UseZone(zone); }

private:
    // gtest builds a new fixture object for each test, so a test starts in UTC at marchFifthUtc
    // even if the one before changed the zone or advanced the clock.
    testsupport::ClockGuard guard{"UTC", marchFifthUtc};
};

TEST(DateTime, CalendarFieldsMatchTheTicks) {
    DateTime leapDay(2024, 2, 29, 23, 59, 58, 250);
    EXPECT_EQ(leapDay.Year(), 2024);
    EXPECT_EQ(leapDay.Month(), 2);
    EXPECT_EQ(leapDay.Day(), 29);
    EXPECT_EQ(leapDay.Hour(), 23);
    EXPECT_EQ(leapDay.Minute(), 59);
    EXPECT_EQ(leapDay.Second(), 58);
    EXPECT_EQ(leapDay.Millisecond(), 250);
    EXPECT_EQ(leapDay.DayOfWeek(), 4); // Thursday
    // 29 February is the last day of the month here, so two seconds carry through minute, hour,
    // day and month while the 250 ms stay.
    EXPECT_EQ(leapDay.AddSeconds(2).ToString("yyyy-MM-dd HH:mm:ss.fff"), "2024-03-01 00:00:00.250");

    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), Clock::UnixEpochTicks);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), 1); // Monday
    // A millisecond has 10,000 ticks, so 999 ms and 9999 ticks more reach the last tick before the
    // year 10000.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999).Ticks(), DateTime::MaxTicks);
    // 738,949 whole days since 0001-01-01, at 864,000,000,000 ticks each.
    EXPECT_EQ(DateTime(2024, 3, 5).Ticks(), 638'451'936'000'000'000);
}

TEST(DateTime, LeapYearsFollowTheGregorianRule) {
    EXPECT_EQ(DateTime::DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    // A year divisible by 100 is a leap year only if 400 divides it too: 1900 is not, 2000 is.
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 4), 30);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 12), 31);
}

TEST(DateTime, ImpossibleDatesAndOverflowsThrow) {
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(2024, 13, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2024, 1, 1, 24), std::out_of_range);
    EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
    EXPECT_THROW(DateTime(9999, 12, 31).AddDays(1), std::out_of_range);
    // So many days, counted in ticks, go far beyond 64 bits, so the range check must not rely on a
    // product that has already wrapped.
    EXPECT_THROW(DateTime(2024, 1, 1).AddDays(INT64_MAX / 2), std::out_of_range);
    EXPECT_THROW(DateTime(1, 1, 1).AddMilliseconds(-1), std::out_of_range);
}

TEST(DateTime, ArithmeticKeepsTheKindAndComparesTicksOnly) {
    DateTime utc(1000 * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
    DateTime later = utc + TimeSpan::FromMinutes(90);
    EXPECT_EQ(later.Kind(), DateTimeKind::Utc);
    EXPECT_EQ((later - utc).TotalMinutes(), 90.0);
    // Same ticks, different kind, still equal. An EXPECT_EQ on two dates therefore says nothing
    // about their kind.
    EXPECT_EQ(DateTime(later.Ticks(), DateTimeKind::Local), later);
    EXPECT_LT(utc, later);
    EXPECT_EQ(DateTime(2024, 3, 5, 14, 7, 9).Date(), DateTime(2024, 3, 5));
    EXPECT_EQ(DateTime(2024, 3, 5, 14, 7, 9).TimeOfDay(), TimeSpan::FromSeconds(14 * 3600 + 7 * 60 + 9));
}

TEST_F(DateTimeZoned, NowReadsTheEngineClockInLocalTime) {
    UseZone("Asia/Kolkata"); // +05:30, no daylight saving
    EXPECT_EQ(DateTime::UtcNow().Ticks(), marchFifthUtc);
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss"), "2024-03-05 19:37:09");
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 5));
    // Local time moves from 19:37:09 to 00:37:09 on the next day, while in UTC it is still 5
    // March, so Today has to follow the local date.
    Clock::Advance(5 * 3600);
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 3, 6));
}

TEST_F(DateTimeZoned, ZoneConversionsUseTheOffsetOfTheInstant) {
    UseZone("Europe/Berlin");
    // Berlin is one hour ahead of UTC in January and two in July, so the offset has to come from
    // the date converted and not from the pinned clock in March.
    DateTime winter(2024, 1, 15, 12, 0, 0, 0, DateTimeKind::Utc);
    DateTime summer(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(winter.ToLocalTime().Hour(), 13);
    EXPECT_EQ(summer.ToLocalTime().Hour(), 14);
    EXPECT_EQ(summer.ToLocalTime().ToUniversalTime(), summer);
    EXPECT_EQ(winter.ToLocalTime().ToUniversalTime(), winter);
    EXPECT_EQ(summer.ToLocalTime().ToLocalTime(), summer.ToLocalTime());
    // Unspecified counts as UTC going local, and as local going UTC.
    EXPECT_EQ(DateTime(summer.Ticks()).ToLocalTime(), summer.ToLocalTime());
    // Taken as Berlin summer time, 12:00 is 10:00 in UTC.
    EXPECT_EQ(DateTime(summer.Ticks()).ToUniversalTime().Hour(), 10);
}

struct PatternCase {
    const char* pattern;
    const char* text;
};

// gtest finds this overload through the namespace of PatternCase, so it has to stay beside the
// type. Without it a failing row would be shown as raw bytes.
void PrintTo(const PatternCase& c, std::ostream* out) { *out << '"' << c.pattern << "\" -> \"" << c.text << '"'; }

// Does not pin the zone, so the rows have to give the same text in any zone.
class DateTimePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DateTimePatterns, FormatTheAfternoonOfMarchFifth) {
    // The added ticks are 0.1234567 s, one digit for each of the seven places a pattern can show:
    // f prints 1 and fff prints 123.
    DateTime value = DateTime(2024, 3, 5, 14, 7, 9).AddTicks(1'234'567);
    EXPECT_EQ(value.ToString(GetParam().pattern), GetParam().text);
}

// A single letter counts as a standard pattern, so a lone custom field needs a leading percent
// sign: d gives 3/5/2024 but %d gives 5. Quotes and backslashes keep letters literal, and two
// quoted parts side by side simply join, so 'o''clock' prints oclock without an apostrophe. %K is
// empty because the value has no kind.
INSTANTIATE_TEST_SUITE_P(
    Custom, DateTimePatterns,
    ::testing::Values(
        PatternCase{"yyyy_MM_dd_HH_mm_ss", "2024_03_05_14_07_09"}, PatternCase{"yyyyMMddHHmm", "202403051407"},
        PatternCase{"MM/dd/yyyy", "03/05/2024"}, PatternCase{"HH_mm_ss", "14_07_09"}, PatternCase{"M/d/yy", "3/5/24"},
        PatternCase{"yyyyy", "02024"}, PatternCase{"h:mm tt", "2:07 PM"}, PatternCase{"hh:mm:ss t", "02:07:09 P"},
        PatternCase{"dddd, MMMM d", "Tuesday, March 5"}, PatternCase{"ddd dd MMM", "Tue 05 Mar"},
        PatternCase{"ss.f", "09.1"}, PatternCase{"ss.fff", "09.123"}, PatternCase{"fffffff", "1234567"},
        PatternCase{"ss.FFFFFFF", "09.1234567"}, PatternCase{"'yyyy' yyyy", "yyyy 2024"},
        PatternCase{"\"at\" H\\h", "at 14h"}, PatternCase{"HH:mm 'o''clock'", "14:07 oclock"}, PatternCase{"%d", "5"},
        PatternCase{"%y", "24"}, PatternCase{"%M", "3"}, PatternCase{"g yyyy", "A.D. 2024"}, PatternCase{"%K", ""},
        PatternCase{"HH-mm=ss!", "14-07=09!"}));

// One letter stands for a whole pattern, and an empty pattern acts like G. The r and u forms end
// in GMT and Z but do not shift the time, which stays 14:07:09.
INSTANTIATE_TEST_SUITE_P(
    Standard, DateTimePatterns,
    ::testing::Values(PatternCase{"d", "3/5/2024"}, PatternCase{"D", "Tuesday, March 5, 2024"},
                      PatternCase{"f", "Tuesday, March 5, 2024 2:07 PM"},
                      PatternCase{"F", "Tuesday, March 5, 2024 2:07:09 PM"}, PatternCase{"g", "3/5/2024 2:07 PM"},
                      PatternCase{"G", "3/5/2024 2:07:09 PM"}, PatternCase{"", "3/5/2024 2:07:09 PM"},
                      PatternCase{"M", "March 5"}, PatternCase{"o", "2024-03-05T14:07:09.1234567"},
                      PatternCase{"r", "Tue, 05 Mar 2024 14:07:09 GMT"}, PatternCase{"s", "2024-03-05T14:07:09"},
                      PatternCase{"t", "2:07 PM"}, PatternCase{"T", "2:07:09 PM"},
                      PatternCase{"u", "2024-03-05 14:07:09Z"}, PatternCase{"y", "March 2024"}));

TEST(DateTimeFormatting, EdgesOfTheClockFace) {
    // On the twelve-hour clock both hour 0 and hour 12 are written as 12, told apart by AM and PM.
    EXPECT_EQ(DateTime(2024, 3, 5, 0, 5).ToString("h:mm tt"), "12:05 AM");
    EXPECT_EQ(DateTime(2024, 3, 5, 12, 0).ToString("hh tt"), "12 PM");
    EXPECT_EQ(DateTime(2024, 3, 5, 9, 0).ToString("HH:mm"), "09:00");
    // Nothing after the point on a whole second: the point goes too.
    EXPECT_EQ(DateTime(2024, 3, 5, 9, 0, 1).ToString("ss.FFF"), "01");
    EXPECT_EQ(DateTime(5, 1, 2).ToString("yyyy y"), "0005 5");
    EXPECT_EQ(DateTime(2007, 1, 2).ToString("yy"), "07");
}

TEST(DateTimeFormatting, BrokenPatternsRaiseFormatErrors) {
    DateTime value(2024, 3, 5);
    // In order: an unclosed quote, a backslash with nothing after it, eight fraction digits where
    // ticks give only seven, two single letters that are not standard patterns, a backslash and a
    // percent sign alone, and a doubled percent sign. K fails only when it stands alone, since %K
    // is a custom pattern.
    for (const char* broken : {"'open", "HH\\", "ffffffff", "Q", "K", "\\", "%", "a%%"}) {
        EXPECT_THROW(value.ToString(broken), FormatError) << broken;
    }
}

TEST_F(DateTimeZoned, ZonePatternsShowTheLocalOffset) {
    UseZone("Asia/Kolkata");
    DateTime local = DateTime::Now();
    EXPECT_EQ(local.ToString("zzz"), "+05:30");
    EXPECT_EQ(local.ToString("zz"), "+05");
    EXPECT_EQ(local.ToString("%z"), "+5");
    EXPECT_EQ(local.ToString("%K"), "+05:30");
    EXPECT_EQ(DateTime::UtcNow().ToString("%K"), "Z");
    // The offset follows the kind of the value, so a UTC time shows zero although the zone is
    // Kolkata.
    EXPECT_EQ(DateTime::UtcNow().ToString("zzz"), "+00:00");
    // U converts to UTC before it prints, so the local 19:37:09 appears as 2:07:09 PM.
    EXPECT_EQ(local.ToString("U"), "Tuesday, March 5, 2024 2:07:09 PM");
    UseZone("America/New_York");
    EXPECT_EQ(DateTime::Now().ToString("zzz"), "-05:00");
}

struct ParseCase {
    const char* text;
    int hour, minute, second, millisecond;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// Built on DateTimeZoned so that the zone is UTC and zoned texts come back with predictable hours.
// The parameter comes from WithParamInterface, because TestWithParam would bring in a second Test
// base.
class DateTimeParsing : public DateTimeZoned, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(DateTimeParsing, ReadsTheTimeOfDay) {
    const ParseCase& c = GetParam();
    DateTime parsed = DateTimeFormat::Parse(c.text);
    // Only the time of day is compared here, since a text without a date takes today's; dates are
    // checked in ParsedDatesAndZones.
    EXPECT_EQ(parsed.TimeOfDay(),
              TimeSpan(TimeSpan::FromHours(c.hour).Ticks() + TimeSpan::FromMinutes(c.minute).Ticks() +
                       TimeSpan::FromSeconds(c.second).Ticks() + TimeSpan::FromMilliseconds(c.millisecond).Ticks()));
}

// Digits after the point are a fraction and not a count of milliseconds: .5 is 500 ms and .25 is
// 250 ms. An hour may stand alone if AM or PM follows, 12:15 am is 00:15, and a date alone means
// midnight. With +02:00 the 14:07:09 becomes 12:07:09 in the pinned UTC zone.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeParsing,
    ::testing::Values(ParseCase{"22:00", 22, 0, 0, 0}, ParseCase{"06:00", 6, 0, 0, 0}, ParseCase{"9:30", 9, 30, 0, 0},
                      ParseCase{"  09:30:15  ", 9, 30, 15, 0}, ParseCase{"09:30:15.5", 9, 30, 15, 500},
                      ParseCase{"10 PM", 22, 0, 0, 0}, ParseCase{"12:15 am", 0, 15, 0, 0},
                      ParseCase{"12 PM", 12, 0, 0, 0}, ParseCase{"7:05:01 p", 19, 5, 1, 0},
                      ParseCase{"2024-03-05 14:07:09", 14, 7, 9, 0}, ParseCase{"2024-03-05T14:07:09.25", 14, 7, 9, 250},
                      ParseCase{"3/5/2024 2:07 PM", 14, 7, 0, 0}, ParseCase{"2024/03/05", 0, 0, 0, 0},
                      ParseCase{"2024-03-05T14:07:09Z", 14, 7, 9, 0},
                      ParseCase{"2024-03-05T14:07:09+02:00", 12, 7, 9, 0}));

TEST_F(DateTimeZoned, ParsedDatesAndZones) {
    EXPECT_EQ(DateTimeFormat::Parse("3/5/2024 2:07 PM"), DateTime(2024, 3, 5, 14, 7));
    EXPECT_EQ(DateTimeFormat::Parse("2023-12-31"), DateTime(2023, 12, 31));
    // A bare time of day lands on today's local date.
    UseZone("Asia/Kolkata");
    EXPECT_EQ(DateTimeFormat::Parse("08:15"), DateTime(2024, 3, 5, 8, 15));
    // Takes Kolkata from 19:37:09 past midnight, so the same text now lands on 6 March.
    Clock::Advance(5 * 3600);
    EXPECT_EQ(DateTimeFormat::Parse("08:15"), DateTime(2024, 3, 6, 8, 15));
    // A zoned text comes back in local time.
    DateTime zoned = DateTimeFormat::Parse("2024-03-05T14:07:09Z");
    // The comparison on the next line would also pass with another kind, so the kind needs its own
    // check.
    EXPECT_EQ(zoned.Kind(), DateTimeKind::Local);
    EXPECT_EQ(zoned, DateTime(2024, 3, 5, 19, 37, 9));
}

TEST_F(DateTimeZoned, UnreadableTextsRaiseFormatErrors) {
    // Apart from blank and wordy texts, these are values out of range, such as 13 PM or 30
    // February, and incomplete forms: a bare 10 lacks both a colon and AM or PM, a T needs a time
    // after it, and a year of two digits or an offset of just +5 is refused.
    for (const char* text : {"", "   ", "abc", "10", "25:00", "12:60", "10:00:61", "2024-02-30", "13 PM", "10:00 xyz",
                             "10:", "2024-03-05T", "1/2/24", "10:00 +5", "2024-03-05 10"}) {
        EXPECT_THROW(DateTimeFormat::Parse(text), FormatError) << '"' << text << '"';
    }
}

} // namespace
