/*
 * Builds duration texts by turning a plain number into a TimeSpan and joining what the pieces of a
 * format return for it.
 */
#include "game/common/utils/TimeSpanUtils.h"

namespace KestinCommon {
namespace {

// Zero and negative values both give an empty text, so a negative duration shows no day, hour or
// minute.
std::string PositiveOrNothing(int value, const char* unit) { return value > 0 ? std::to_string(value) + unit : ""; }

} // namespace

std::string TimeSpanUtils::TimeSpanFormat::Format(const TimeSpan& duration) const {
    std::string text;
    for (const Piece* piece : {&Day, &Hour, &Minute, &Second}) {
        // Calling an empty std::function throws, hence the test.
        if (*piece) text += (*piece)(duration);
    }
    return text;
}

const TimeSpanUtils::TimeSpanFormat TimeSpanUtils::DefaultTimeSpanFormat{
    [](const TimeSpan& d) { return PositiveOrNothing(d.Days(), "d"); },
    [](const TimeSpan& d) { return PositiveOrNothing(d.Hours(), "h"); },
    [](const TimeSpan& d) { return PositiveOrNothing(d.Minutes(), "m"); },
    [](const TimeSpan& d) { return std::to_string(d.Seconds()) + "s"; },
};

std::string TimeSpanUtils::ToSecTimespanStrFormat(int sec, const TimeSpanFormat& format) {
    return format.Format(TimeSpan::FromSeconds(sec));
}

// The default format has no piece below seconds, so 1999 ms reads "1s".
std::string TimeSpanUtils::ToMilliTimespanStrFormat(int milli, const TimeSpanFormat& format) {
    return format.Format(TimeSpan::FromMilliseconds(milli));
}

} // namespace KestinCommon
