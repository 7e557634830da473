/*
 * Writes date-times as text from patterns and reads a few fixed text forms back. Format swaps a
 * one-letter pattern for the custom pattern it stands for and hands it to FormatCustom, which
 * walks the pattern run by run and appends to one string. Parse goes the other way in a single
 * forward pass with a Scanner: an optional date, a time, an AM/PM mark and a zone offset, in that
 * order, with nothing left over. Broken patterns and unreadable texts throw FormatError. A text
 * without a date gets today's, and one with an offset comes back as local time.
 */
#include "game/common/utils/DateTimeFormat.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/core/Clock.h"

namespace KestinCommon {
namespace {

// Indexed by DateTime::DayOfWeek, so Sunday must stay first.
constexpr std::array<const char*, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> dayAbbreviations{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by the month minus one.
constexpr std::array<const char*, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> monthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The width is a minimum: 5 at width 2 gives "05", while 2024 at width 3 stays "2024".
std::string Padded(long long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// Quoted parts print as they stand. The GMT of 'r' and the Z of 'u' are such literals and convert
// nothing, so the value should already be UTC. An unknown letter gives nullopt, which Format turns
// into an error.
std::optional<std::string_view> StandardPattern(char letter) {
    switch (letter) {
    case 'd': return "M/d/yyyy";
    case 'D': return "dddd, MMMM d, yyyy";
    case 'f': return "dddd, MMMM d, yyyy h:mm tt";
    case 'F':
    case 'U': return "dddd, MMMM d, yyyy h:mm:ss tt";
    case 'g': return "M/d/yyyy h:mm tt";
    case 'G': return "M/d/yyyy h:mm:ss tt";
    case 'm':
    case 'M': return "MMMM d";
    case 'o':
    case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'r':
    case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't': return "h:mm tt";
    case 'T': return "h:mm:ss tt";
    case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'y':
    case 'Y': return "MMMM yyyy";
    default: return std::nullopt;
    }
}

// Offset the pattern's z and K show: none for UTC, the zone's otherwise.
std::int64_t ShownOffsetTicks(const DateTime& value) {
    if (value.Kind() == DateTimeKind::Utc) return 0;
    // Local 12:00 that is 10:00 UTC gives plus two hours, so zones ahead of UTC are positive. An
    // Unspecified value counts as local here.
    return value.Ticks() - value.ToUniversalTime().Ticks();
}

// Length 1 gives bare hours, 2 pads them and 3 adds the minutes: an offset of -330 minutes gives
// "-5", "-05" and "-05:30". The sign is set apart first so that the division and remainder work on
// a positive number.
std::string OffsetText(std::int64_t offsetTicks, int length) {
    char sign = offsetTicks < 0 ? '-' : '+';
    std::int64_t minutes = std::llabs(offsetTicks) / TimeSpan::TicksPerMinute;
    std::string text(1, sign);
    if (length == 1) return text + std::to_string(minutes / 60);
    text += Padded(minutes / 60, 2);
    if (length >= 3) text += ":" + Padded(minutes % 60, 2);
    return text;
}

// Forward-only reader that keeps just a view, so the text must outlive it. Peek gives a zero
// character at the end and can be tested without a bounds check. Skip checks nothing and belongs
// after a Peek that found a character.
class Scanner {
public:
    explicit Scanner(std::string_view input) : text(input) {}

    bool AtEnd() const { return at >= text.size(); }
    char Peek() const { return AtEnd() ? '\0' : text[at]; }
    void Skip() { ++at; }
    bool Consume(char c) {
        // The AtEnd test tells a real zero character from the one Peek returns at the end.
        if (Peek() != c || AtEnd()) return false;
        ++at;
        return true;
    }
    void SkipSpaces() {
        while (!AtEnd() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    // Up to maxDigits digits; returns how many were read.
    int ReadNumber(int maxDigits, long long& value) {
        int count = 0;
        value = 0;
        // Stops at maxDigits even when more digits follow; those stay for the next read.
        while (count < maxDigits && !AtEnd() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at++] - '0');
            ++count;
        }
        return count;
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

[[noreturn]] void Unreadable(std::string_view text) {
    throw FormatError("Not a date-time text: \"" + std::string(text) + "\"");
}

} // namespace

std::string DateTimeFormat::Format(const DateTime& value, std::string_view format) {
    // A single character is taken as a standard letter, so a lone custom letter has to be written
    // as "%d", which is two characters long and goes straight to FormatCustom.
    if (format.empty()) format = "G";
    if (format.size() == 1) {
        auto pattern = StandardPattern(format[0]);
        if (!pattern) throw FormatError("Unknown standard date-time format \"" + std::string(format) + "\"");
        // 'U' shares its pattern with 'F' and differs only by this conversion to UTC.
        return FormatCustom(format[0] == 'U' ? value.ToUniversalTime() : value, *pattern);
    }
    return FormatCustom(value, format);
}

// A letter acts on the whole run of itself, and the run length n picks the form. Quotes, escapes
// and '%' take a length of their own, so they set i themselves and continue past the i += run at
// the bottom.
std::string DateTimeFormat::FormatCustom(const DateTime& value, std::string_view format) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        int n = static_cast<int>(run);
        switch (c) {
        case 'y': {
            int year = value.Year();
            // 2005 gives "5" for y, "05" for yy and "2005" for yyyy.
            out += n <= 2 ? Padded(year % 100, n) : Padded(year, n);
            break;
        }
        case 'M':
            if (n >= 4) out += monthNames[value.Month() - 1];
            else if (n == 3) out += monthAbbreviations[value.Month() - 1];
            else out += Padded(value.Month(), n);
            break;
        case 'd':
            if (n >= 4) out += dayNames[value.DayOfWeek()];
            else if (n == 3) out += dayAbbreviations[value.DayOfWeek()];
            else out += Padded(value.Day(), n);
            break;
        case 'h': {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            int hour = value.Hour() % 12;
            out += Padded(hour == 0 ? 12 : hour, std::min(n, 2));
            break;
        }
        case 'H': out += Padded(value.Hour(), std::min(n, 2)); break;
        case 'm': out += Padded(value.Minute(), std::min(n, 2)); break;
        case 's': out += Padded(value.Second(), std::min(n, 2)); break;
        case 'f':
        case 'F': {
            if (n > 7) throw FormatError("At most seven fraction digits");
            long long fraction = value.Ticks() % TimeSpan::TicksPerSecond;
            // The ticks within a second make seven digits, and the surplus is cut, not rounded:
            // 1234567 with fff gives "123".
            for (int k = n; k < 7; ++k) fraction /= 10;
            std::string digits = Padded(fraction, n);
            if (c == 'F') {
                // When the digits are all zeros the search gives npos, and npos + 1 wraps to 0, so
                // the whole text is erased.
                digits.erase(digits.find_last_not_of('0') + 1);
                // Like "ss.FFF" on a whole second: drop the point too.
                if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
            }
            out += digits;
            break;
        }
        case 't': {
            bool pm = value.Hour() >= 12;
            out += n == 1 ? (pm ? "P" : "A") : (pm ? "PM" : "AM");
            break;
        }
        case 'z': out += OffsetText(ShownOffsetTicks(value), std::min(n, 3)); break;
        case 'K':
            // UTC prints Z, local time prints its offset, and an Unspecified value prints nothing.
            for (int k = 0; k < n; ++k) {
                if (value.Kind() == DateTimeKind::Utc) out += "Z";
                else if (value.Kind() == DateTimeKind::Local) out += OffsetText(ShownOffsetTicks(value), 3);
            }
            break;
        case 'g': out += "A.D."; break;
        case ':':
        case '/': out.append(run, c); break;
        case '\'':
        case '"': {
            std::size_t j = i + 1;
            // A backslash inside the quotes takes the next character as it stands, even the
            // closing quote. A pattern ending on that backslash leaves j at the end, which the
            // check below reports as unterminated.
            for (; j < format.size() && format[j] != c; ++j) {
                if (format[j] == '\\') {
                    if (++j >= format.size()) break;
                }
                out.push_back(format[j]);
            }
            if (j >= format.size()) throw FormatError("Unterminated quote in date-time format");
            i = j + 1;
            continue;
        }
        case '\\':
            if (i + 1 >= format.size()) throw FormatError("Date-time format ends in an escape");
            out.push_back(format[i + 1]);
            i += 2;
            continue;
        case '%':
            if (i + 1 >= format.size() || format[i + 1] == '%') throw FormatError("Lone '%' in date-time format");
            // The next character is formatted alone, whatever follows it: on the 5th, "%dd" gives
            // "55", not "05".
            out += FormatCustom(value, format.substr(i + 1, 1));
            i += 2;
            continue;
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

DateTime DateTimeFormat::Parse(std::string_view text) {
    Scanner scan(text);
    scan.SkipSpaces();

    long long first = 0;
    // Nine digits fit easily in a long long. Their count and the character after them decide
    // whether they are a year, a month or an hour.
    int firstLength = scan.ReadNumber(9, first);
    if (firstLength == 0) Unreadable(text);

    bool hasDate = false;
    long long year = 0, month = 0, day = 0;
    long long hour = 0;
    bool hasTime = true;
    char separator = scan.Peek();
    if (separator == '-' || separator == '/') {
        hasDate = true;
        scan.Skip();
        // Four digits first mean year, month, day, with the same separator both times. One or two
        // before a slash mean month, day and a four-digit year, so 25/12/2024 is month 25 and is
        // refused further down.
        if (firstLength == 4) {
            year = first;
            if (!scan.ReadNumber(2, month) || !scan.Consume(separator) || !scan.ReadNumber(2, day)) Unreadable(text);
        } else if (separator == '/' && firstLength <= 2) {
            month = first;
            if (!scan.ReadNumber(2, day) || !scan.Consume('/') || scan.ReadNumber(4, year) != 4) Unreadable(text);
        } else {
            Unreadable(text);
        }
        // After a T a time must follow. Without it a date may stand alone, and the hour stays 0.
        bool timeMarker = scan.Consume('T');
        if (!timeMarker) {
            scan.SkipSpaces();
            if (scan.AtEnd()) hasTime = false;
        }
        if (hasTime && !scan.ReadNumber(2, hour)) Unreadable(text);
    } else {
        if (firstLength > 2) Unreadable(text);
        hour = first;
    }

    long long minute = 0, second = 0, fraction = 0;
    bool hasMinutes = false;
    bool hasMeridiem = false, pm = false;
    std::optional<long long> offsetMinutes;
    if (hasTime) {
        if (scan.Consume(':')) {
            hasMinutes = true;
            if (!scan.ReadNumber(2, minute)) Unreadable(text);
            if (scan.Consume(':')) {
                if (!scan.ReadNumber(2, second)) Unreadable(text);
                if (scan.Consume('.')) {
                    int digits = scan.ReadNumber(7, fraction);
                    if (!digits) Unreadable(text);
                    // Scales the fraction to ticks: ".5" is read as 5 with one digit and becomes
                    // 5000000. An eighth digit is left unread and fails the end check below.
                    for (int k = digits; k < 7; ++k) fraction *= 10;
                }
            }
        }
        scan.SkipSpaces();
        // Setting bit 0x20 folds A and P to lower case. The m after them is optional, so "5p"
        // reads like "5 PM".
        char m = static_cast<char>(scan.Peek() | 0x20);
        if (!scan.AtEnd() && (m == 'a' || m == 'p')) {
            hasMeridiem = true;
            pm = m == 'p';
            scan.Skip();
            if ((scan.Peek() | 0x20) == 'm') scan.Skip();
            scan.SkipSpaces();
        }
        if (scan.Consume('Z') || scan.Consume('z')) {
            offsetMinutes = 0;
        } else if (scan.Peek() == '+' || scan.Peek() == '-') {
            long long sign = scan.Peek() == '-' ? -1 : 1;
            scan.Skip();
            long long hours = 0, minutes = 0;
            if (scan.ReadNumber(2, hours) != 2) Unreadable(text);
            scan.Consume(':');
            // The minutes may be missing and the colon too: +05, +0530 and +05:30 are all read.
            if (!scan.AtEnd() && scan.Peek() != ' ' && scan.ReadNumber(2, minutes) != 2) Unreadable(text);
            if (hours > 14 || minutes > 59) Unreadable(text);
            // The sign covers both parts, so -05:30 is -330 minutes.
            offsetMinutes = sign * (hours * 60 + minutes);
        }
        scan.SkipSpaces();
        // A bare number is not a time of day.
        if (!hasMinutes && !hasMeridiem) Unreadable(text);
        if (hasMeridiem) {
            if (hour > 12) Unreadable(text);
            // 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes 17.
            hour = hour % 12 + (pm ? 12 : 0);
        }
    }
    if (!scan.AtEnd()) Unreadable(text);

    if (!hasDate) {
        DateTime today = DateTime::Today();
        year = today.Year();
        month = today.Month();
        day = today.Day();
    }
    // The scan checks little more than digit counts. A February 30 or an hour of 24 is found here
    // by the DateTime constructor, and its exception becomes the FormatError used for other bad
    // text.
    try {
        DateTime result = DateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                   static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second))
                              .AddTicks(fraction);
        // Without an offset the zone is unknown, so the result stays Unspecified.
        if (!offsetMinutes) return result;
        // The offset is how far the written time runs ahead of UTC, so it is subtracted:
        // 12:00+02:00 is 10:00 UTC.
        DateTime utc(result.Ticks() - *offsetMinutes * TimeSpan::TicksPerMinute, DateTimeKind::Utc);
        return utc.ToLocalTime();
    } catch (const std::out_of_range&) {
        Unreadable(text);
    }
}

} // namespace KestinCommon
