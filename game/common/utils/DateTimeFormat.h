#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/common/utils/DateTime.h"

namespace KestinCommon {

// A date-time pattern or text that cannot be read.
class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Date-time texts with English (United States) names and separators.
class DateTimeFormat {
public:
    // Custom patterns: yyyy yy y, MMMM MMM MM M, dddd ddd dd d, HH H, hh h,
    // mm m, ss s, f..fffffff, F..FFFFFFF, tt t, zzz zz z, K, g, ':' '/',
    // 'quoted' or "quoted" text, \x escapes, %x for a lone specifier; any
    // other character is copied. A one-letter pattern is a standard one
    // (d D f F g G m M o O r R s t T u U y Y); an empty pattern means "G".
    static std::string Format(const DateTime& value, std::string_view format);

    // Reads "H:mm", "H:mm:ss[.fffffff]", "h[:mm[:ss]] AM|PM", optionally after a
    // date "yyyy-MM-dd", "yyyy/MM/dd" or "M/d/yyyy" (space or 'T' between),
    // optionally followed by "Z" or "+hh:mm". A text without a date gets
    // today's local date; one with a zone is converted to local time.
    // FormatError when the text is not such a date-time.
    static DateTime Parse(std::string_view text);

private:
    static std::string FormatCustom(const DateTime& value, std::string_view format);
};

} // namespace KestinCommon
