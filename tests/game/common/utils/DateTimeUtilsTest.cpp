/*
 * Checks how DateTimeUtils turns the clock and Unix timestamps into local times, texts and
 * remaining seconds. The fixture holds the clock at one known instant in UTC, so expected values
 * can be written as literals; tests then move time with Clock::Advance or change the zone with
 * UseZone. Unix timestamps stay the same across zones, while local ticks shift with the zone, and
 * the tests keep the two apart. Order within a test matters, since a zone or clock change applies
 * to the lines after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/Clock.h"
#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/DateTimeUtils.h"

using engine::Clock;
using KestinCommon::DateTime;
using KestinCommon::DateTimeKind;
using KestinCommon::DateTimeUtils;
using KestinCommon::FormatError;

#include "support/ClockGuard.h"

namespace {

constexpr std::int64_t marchFifthSeconds = 1'709'647'629; // 2024-03-05 14:07:09 UTC
// Ticks and Unix seconds have different origins, so the seconds are scaled first and the epoch's
// own tick value is then added.
constexpr std::int64_t marchFifthUtc = Clock::UnixEpochTicks + marchFifthSeconds * Clock::TicksPerSecond;

class DateTimeUtilsTest : public ::testing::Test {
protected:
    static void UseZone(const char* zone) { testsupport::ClockGuard::UseZone(zone); }

private:
    // GoogleTest builds a new fixture for each test, so each body starts again in UTC at this
    // instant.
    testsupport::ClockGuard guard{"UTC", marchFifthUtc};
};

TEST_F(DateTimeUtilsTest, BaseTimeIsTheUnixEpochInUtc) {
    EXPECT_EQ(DateTimeUtils::BaseTime.Ticks(), Clock::UnixEpochTicks);
    EXPECT_EQ(DateTimeUtils::BaseTime.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTimeUtils::BaseTime.ToString("yyyy-MM-dd HH:mm:ss"), "1970-01-01 00:00:00");
}

TEST_F(DateTimeUtilsTest, NowTextsShowLocalTime) {
    EXPECT_EQ(DateTimeUtils::DefaultNowDateTimeStr(), "2024_03_05_14_07_09");
    EXPECT_EQ(DateTimeUtils::SimpleNowDateTimeStr(), "202403051407");
    // Kolkata is 5 h 30 min ahead, so 14:07:09 becomes 19:37:09; a zone with a half hour shows
    // that the offset's minutes count too.
    UseZone("Asia/Kolkata");
    EXPECT_EQ(DateTimeUtils::DefaultNowDateTimeStr(), "2024_03_05_19_37_09");
    EXPECT_EQ(DateTimeUtils::SimpleNowDateTimeStr(), "202403051937");
}

TEST_F(DateTimeUtilsTest, TimestampsCountUtcSecondsWithTheirFraction) {
    // A quarter second has an exact binary form, so the expected doubles add no rounding of their
    // own.
    Clock::Advance(0.25);
    EXPECT_DOUBLE_EQ(DateTimeUtils::NowDateTimestampInSec(), 1'709'647'629.25);
    EXPECT_DOUBLE_EQ(DateTimeUtils::NowDateTimestampInMilli(), 1'709'647'629'250.0);
    // The zone does not move a timestamp.
    UseZone("America/New_York");
    EXPECT_DOUBLE_EQ(DateTimeUtils::NowDateTimestampInSec(), 1'709'647'629.25);
}

TEST_F(DateTimeUtilsTest, TimestampsConvertToLocalDateTimes) {
    DateTime fromSeconds = DateTimeUtils::ToSecDataTime(marchFifthSeconds);
    EXPECT_EQ(fromSeconds.Kind(), DateTimeKind::Local);
    EXPECT_EQ(fromSeconds, DateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(DateTimeUtils::ToMilliDataTime(marchFifthSeconds * 1000 + 250), DateTime(2024, 3, 5, 14, 7, 9, 250));
    // Negative timestamps are valid: 86,400 seconds before the epoch is midnight of the previous
    // day.
    EXPECT_EQ(DateTimeUtils::ToSecDataTime(-86400), DateTime(1969, 12, 31));
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(marchFifthSeconds, "MM/dd/yyyy HH:mm"), "03/05/2024 14:07");
    // The fraction is padded to three digits, so 42 ms reads as 042.
    EXPECT_EQ(DateTimeUtils::ToMilliDateTimeStrFormat(marchFifthSeconds * 1000 + 42, "HH_mm_ss.fff"), "14_07_09.042");
    UseZone("Asia/Kolkata");
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(marchFifthSeconds, "HH:mm"), "19:37");
}

TEST_F(DateTimeUtilsTest, LocalConversionUsesTheOffsetAtTheTimestampNotAtTheEpoch) {
    // Berlin: +1 in winter, +2 in summer (and +1 in 1970).
    UseZone("Europe/Berlin");
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(1'705'320'000, "HH:mm"), "13:00"); // 2024-01-15 12:00 UTC
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(1'719'835'200, "HH:mm"), "14:00"); // 2024-07-01 12:00 UTC
    // London kept +1 all through 1970; a winter timestamp today is +0.
    UseZone("Europe/London");
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(0, "HH:mm"), "01:00");
    EXPECT_EQ(DateTimeUtils::ToSecDateTimeStrFormat(1'705'320'000, "HH:mm"), "12:00");
}

TEST_F(DateTimeUtilsTest, TimestampsOutsideTheCalendarAreRejected) {
    // Scaling such a count of seconds to ticks would overflow 64 bits, so the range check cannot
    // rest on a wrapped product.
    EXPECT_THROW(DateTimeUtils::ToSecDataTime(INT64_MAX), std::out_of_range);
    EXPECT_THROW(DateTimeUtils::ToSecDataTime(INT64_MIN), std::out_of_range);
    // The first accepted millisecond is 0001-01-01 00:00:00 UTC; this one is 1 ms earlier.
    EXPECT_THROW(DateTimeUtils::ToMilliDataTime(-62'135'596'800'001), std::out_of_range);
    EXPECT_NO_THROW(DateTimeUtils::ToMilliDataTime(-62'135'596'800'000));
}

struct WindowCase {
    const char* at; // local time of day of the timestamp
    const char* start;
    const char* end;
    bool inside;
};

// GoogleTest finds this by its name and argument types and uses it to show the parameter in
// failure messages.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.at << " in (" << c.start << ", " << c.end << ")"; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InTheTimeSpanCases : public DateTimeUtilsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(InTheTimeSpanCases, ComparesTimesOfDayWithBothEndsExcluded) {
    const WindowCase& c = GetParam();
    DateTime at = KestinCommon::DateTimeFormat::Parse(std::string("2024-03-05 ") + c.at);
    // Subtracting the UTC epoch from a parsed local time gives the right timestamp because the
    // fixture's zone is UTC.
    std::int64_t timestamp = (at - DateTimeUtils::BaseTime).Ticks() / Clock::TicksPerSecond;
    EXPECT_EQ(DateTimeUtils::InTheTimeSpan(timestamp, c.start, c.end), c.inside);
}

// A match needs start < time < end. With 22:00 to 06:00, 23:00 fails the end, 03:00 and 00:00 fail
// the start, and 12:00 fails both. The AM/PM case needs "6:00 PM" read as 18:00, or 17:59:59 would
// lie outside.
INSTANTIATE_TEST_SUITE_P(
    Windows, InTheTimeSpanCases,
    ::testing::Values(WindowCase{"10:00", "09:00", "18:00", true}, WindowCase{"09:00:01", "09:00", "18:00", true},
                      WindowCase{"09:00", "09:00", "18:00", false}, WindowCase{"18:00", "09:00", "18:00", false},
                      WindowCase{"08:59:59", "09:00", "18:00", false},
                      WindowCase{"17:59:59", "9:00 AM", "6:00 PM", true},
                      // Only the time of day of each text counts, whatever its date.
                      WindowCase{"12:00", "1999-12-31 09:00", "2030-01-01 18:00", true},
                      // A window over midnight never matches.
                      WindowCase{"23:00", "22:00", "06:00", false}, WindowCase{"03:00", "22:00", "06:00", false},
                      WindowCase{"12:00", "22:00", "06:00", false}, WindowCase{"00:00", "22:00", "06:00", false}));

TEST_F(DateTimeUtilsTest, InTheTimeSpanUsesLocalTime) {
    UseZone("Asia/Kolkata");
    // 14:07 UTC is 19:37 here.
    EXPECT_TRUE(DateTimeUtils::InTheTimeSpan(marchFifthSeconds, "19:00", "20:00"));
    // A comparison in UTC would put 14:07 inside this window, so the two checks together rule it
    // out.
    EXPECT_FALSE(DateTimeUtils::InTheTimeSpan(marchFifthSeconds, "14:00", "15:00"));
}

TEST_F(DateTimeUtilsTest, InTheTimeSpanRejectsUnreadableTimes) {
    EXPECT_THROW(DateTimeUtils::InTheTimeSpan(marchFifthSeconds, "nine", "18:00"), FormatError);
    EXPECT_THROW(DateTimeUtils::InTheTimeSpan(marchFifthSeconds, "09:00", "25:00"), FormatError);
}

TEST_F(DateTimeUtilsTest, RemainingSecondsTruncateTowardZero) {
    std::int64_t now = Clock::LocalTicks();
    // Multiplying before dividing keeps the fraction: 1.9 seconds in whole ticks, where 19 / 10
    // alone would give 1.
    std::int64_t oneNine = 19 * Clock::TicksPerSecond / 10;
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now + oneNine, 0), 1);
    // Rounding down would give -2 here; truncation gives -1.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now - oneNine, 0), -1);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now, 0), 0);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now, 3), 3 * 86'400);
    // The second argument adds whole days to the tick: two days ago plus one day is one day
    // overdue.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now - 2 * Clock::TicksPerDay, 1), -86'400);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now + 500 * Clock::TicksPerMillisecond, 0), 0);
}

TEST_F(DateTimeUtilsTest, RemainingSecondsCountDownWithTheClock) {
    std::int64_t stored = Clock::LocalTicks();
    Clock::Advance(10);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(stored, 1), 86'390);
    Clock::Advance(86'390);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(stored, 1), 0);
    Clock::Advance(0.5);
    // Half a second overdue still truncates to 0; one more second makes -1.5, which truncates to
    // -1.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(stored, 1), 0);
    Clock::Advance(1);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(stored, 1), -1);
}

TEST_F(DateTimeUtilsTest, RemainingSecondsMeasureFromLocalTime) {
    // A tick stored as local time; in a zone ahead of UTC the UTC reading would be 5.5 h off.
    UseZone("Asia/Kolkata");
    // Measured against the UTC clock, this would come out as 19,800 + 60 = 19,860.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(Clock::LocalTicks() + 60 * Clock::TicksPerSecond, 0), 60);
}

TEST_F(DateTimeUtilsTest, RemainingSecondsSaturateInsteadOfWrapping) {
    std::int64_t now = Clock::LocalTicks();
    // INT_MAX days is about 1.9e14 seconds, far beyond a 32-bit result, so it is held at the
    // limit.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now, INT_MAX), INT_MAX);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now, INT_MIN), INT_MIN);
    // Here adding the days to the tick would itself pass the 64-bit range, before any conversion
    // to seconds.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(INT64_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(DateTimeUtils::GetRemainSec(INT64_MIN, INT_MIN), INT_MIN);
    // Just inside the 32-bit range still counts exactly.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(now + INT_MAX * Clock::TicksPerSecond, 0), INT_MAX);
    // Tick 0 lies more than 2^31 seconds (about 68 years) behind the held clock, so the result
    // stops at the lower limit.
    EXPECT_EQ(DateTimeUtils::GetRemainSec(0, 0), INT_MIN);
}

} // namespace
