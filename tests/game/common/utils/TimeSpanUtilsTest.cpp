/*
 * Checks how durations become text. A TimeSpanFormat holds one optional function per piece (day,
 * hour, minute, second), and Format calls those that are set, in that order, and joins their
 * results. The seconds and milliseconds entry points build a TimeSpan first, so the sign and
 * truncation rules of its components, tested last, decide what the pieces show.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/common/utils/TimeSpan.h"
#include "game/common/utils/TimeSpanUtils.h"

using KestinCommon::TimeSpan;
using KestinCommon::TimeSpanUtils;

namespace {

struct SecondsCase {
    int seconds;
    const char* text;
};

void PrintTo(const SecondsCase& c, std::ostream* out) { *out << c.seconds << " s -> " << c.text; }

class DefaultTimeSpanFormatCases : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(DefaultTimeSpanFormatCases, LeavesOutZeroPiecesButNeverTheSeconds) {
    EXPECT_EQ(TimeSpanUtils::ToSecTimespanStrFormat(GetParam().seconds, TimeSpanUtils::DefaultTimeSpanFormat),
              GetParam().text);
}

// 90,061 = 86,400 + 3,600 + 60 + 1 shows one of each piece. Larger pieces appear only when above
// zero, while the seconds are printed even at 0. So -65, which splits into -1 minute and -5
// seconds, loses its minute and reads "-5s".
INSTANTIATE_TEST_SUITE_P(Durations, DefaultTimeSpanFormatCases,
                         ::testing::Values(SecondsCase{3725, "1h2m5s"}, SecondsCase{3600, "1h0s"},
                                           SecondsCase{59, "59s"}, SecondsCase{86'400, "1d0s"}, SecondsCase{0, "0s"},
                                           SecondsCase{-65, "-5s"}, SecondsCase{60, "1m0s"},
                                           SecondsCase{90'061, "1d1h1m1s"}, SecondsCase{86'400 + 59, "1d59s"},
                                           SecondsCase{30 * 86'400, "30d0s"},
                                           // Negative pieces count as "not above zero".
                                           SecondsCase{-90'061, "-1s"}, SecondsCase{-60, "0s"},
                                           SecondsCase{2'147'483'647, "24855d3h14m7s"}));

TEST(TimeSpanUtilsMilli, DropsTheMillisecondsBelowASecond) {
    const auto& format = TimeSpanUtils::DefaultTimeSpanFormat;
    EXPECT_EQ(TimeSpanUtils::ToMilliTimespanStrFormat(3'725'999, format), "1h2m5s");
    EXPECT_EQ(TimeSpanUtils::ToMilliTimespanStrFormat(999, format), "0s");
    // Truncation goes towards zero: -1.5 s has a seconds component of -1, not -2.
    EXPECT_EQ(TimeSpanUtils::ToMilliTimespanStrFormat(-1'500, format), "-1s");
}

TEST(TimeSpanFormat, ConcatenatesThePiecesThatArePresentInOrder) {
    // Day and Hour are left unset at first, and an unset piece adds nothing: 125 s is 2 minutes
    // and 5 seconds, so "2:05".
    TimeSpanUtils::TimeSpanFormat clock;
    clock.Minute = [](const TimeSpan& d) { return std::to_string(d.Minutes()) + ":"; };
    clock.Second = [](const TimeSpan& d) {
        std::string s = std::to_string(d.Seconds());
        return s.size() < 2 ? "0" + s : s;
    };
    EXPECT_EQ(TimeSpanUtils::ToSecTimespanStrFormat(125, clock), "2:05");

    clock.Day = [](const TimeSpan& d) { return "[" + std::to_string(d.Days()) + "]"; };
    clock.Hour = [](const TimeSpan&) { return std::string("h"); };
    // The hour is 0 here, yet "h" still appears. Format does not look at the values; leaving out
    // zeros is up to each piece function.
    EXPECT_EQ(clock.Format(TimeSpan::FromSeconds(86'400 + 125)), "[1]h2:05");

    EXPECT_EQ(TimeSpanUtils::TimeSpanFormat{}.Format(TimeSpan::FromSeconds(3725)), "");
}

TEST(TimeSpanComponents, ComponentsCarryTheSign) {
    // The span is -90,061.25 s, and each component is cut towards zero with the sign kept, so -1
    // day, -1 hour, -1 minute, -1 second and -250 ms add up to it again.
    TimeSpan span = -TimeSpan::FromSeconds(90'061) - TimeSpan::FromMilliseconds(250);
    EXPECT_EQ(span.Days(), -1);
    EXPECT_EQ(span.Hours(), -1);
    EXPECT_EQ(span.Minutes(), -1);
    EXPECT_EQ(span.Seconds(), -1);
    EXPECT_EQ(span.Milliseconds(), -250);
    EXPECT_DOUBLE_EQ(span.TotalSeconds(), -90'061.25);
    EXPECT_EQ(TimeSpan::FromDays(2).Hours(), 0);
    EXPECT_EQ(TimeSpan::FromHours(49).Days(), 2);
    EXPECT_EQ(TimeSpan::FromHours(49).Hours(), 1);
}

} // namespace
