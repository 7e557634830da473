#pragma once
#include <functional>
#include <string>

#include "game/common/utils/TimeSpan.h"

namespace KestinCommon {

// Duration texts such as "1h2m5s".
class TimeSpanUtils {
public:
    // Four pieces written one after another; an empty piece writes nothing.
    class TimeSpanFormat {
    public:
        using Piece = std::function<std::string(const TimeSpan&)>;

        Piece Day;
        Piece Hour;
        Piece Minute;
        Piece Second;

        std::string Format(const TimeSpan& duration) const;
    };

    // Days, hours and minutes only when above zero, seconds always:
    // 3725 s reads "1h2m5s", 86400 s reads "1d0s", -65 s reads "-5s".
    static const TimeSpanFormat DefaultTimeSpanFormat;

    static std::string ToSecTimespanStrFormat(int sec, const TimeSpanFormat& format);
    static std::string ToMilliTimespanStrFormat(int milli, const TimeSpanFormat& format);
};

} // namespace KestinCommon
