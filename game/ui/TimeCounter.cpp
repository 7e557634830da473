/*
 * Turns an end time into a label that counts down in whole seconds. The methods that set a
 * remaining or end time lead to SetEndTime, which stores the end in Unix milliseconds and ticks at
 * once; Update then ticks while endTime is above zero. UpdateTick rewrites the text and calls
 * tickAction when the shown second changes, and calls doneAction at the end. FormatString splits
 * the seconds by countertype and hands them to a small .NET-style formatter. The two Stop methods
 * zero endTime, which ends the ticking without calling either action.
 */
#include "game/ui/TimeCounter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/DecimalNumber.h"
#include "game/ui/TabPageController.h"

using KestinCommon::FormatError;

namespace {

// Collects digits from the lowest up and reverses them. The loop body runs at least once, so 0
// gives "0" and not an empty string.
std::string Digits(std::uint64_t magnitude, int base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.push_back(set[magnitude % static_cast<std::uint64_t>(base)]);
        magnitude /= static_cast<std::uint64_t>(base);
    } while (magnitude != 0);
    std::reverse(out.begin(), out.end());
    return out;
}

// The smallest 64-bit value has no positive counterpart, so negating it directly would overflow.
// Adding one first keeps the negation in range, and the missing one is added back after the cast
// to unsigned.
std::uint64_t Magnitude(std::int64_t value) {
    return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

// One integer with a .NET numeric format: D, X, N, F, G (each with an
// optional precision), or a pattern of '0' and '#' digits.
std::string FormatInteger(std::int64_t value, std::string_view specifier) {
    if (specifier.empty()) return std::to_string(value);
    char kind = specifier[0];
    std::string_view rest = specifier.substr(1);
    // A letter with at most two digits is a standard format: "D2" has precision 2, while "D" gets
    // -1 for none given. Anything else has to be a pattern of '0' and '#'.
    bool standard = std::isalpha(static_cast<unsigned char>(kind)) && rest.size() <= 2 &&
                    std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (standard) {
        int precision = rest.empty() ? -1 : std::atoi(std::string(rest).c_str());
        std::string sign = value < 0 ? "-" : "";
        std::uint64_t magnitude = Magnitude(value);
        switch (kind) {
        case 'D':
        case 'd': {
            std::string digits = Digits(magnitude, 10, false);
            // Precision counts digits without the sign, so -5 with "D3" gives "-005".
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return sign + digits;
        }
        case 'X':
        case 'x': {
            // Hexadecimal shows the two's complement of negative values.
            std::string digits = Digits(static_cast<std::uint64_t>(value), 16, kind == 'X');
            // 255 with "X4" gives "00FF". A negative value already fills 16 digits, so only a
            // larger precision pads it.
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return digits;
        }
        case 'N':
        case 'n':
        case 'F':
        case 'f': {
            std::string digits = Digits(magnitude, 10, false);
            if (kind == 'N' || kind == 'n') digits = KestinCommon::GroupThousands(digits);
            // The value is whole, so the decimals are plain zeros: 5 gives "5.00" with "F" and "5"
            // with "F0".
            int decimals = precision < 0 ? 2 : precision;
            if (decimals > 0) digits += "." + std::string(static_cast<std::size_t>(decimals), '0');
            return sign + digits;
        }
        case 'G':
        case 'g': return std::to_string(value);
        default: throw FormatError("Format specifier was invalid: \"" + std::string(specifier) + "\"");
        }
    }
    if (std::all_of(specifier.begin(), specifier.end(), [](char c) { return c == '0' || c == '#'; })) {
        // The number of zeros sets the minimum width and '#' adds nothing: 7 with "#00" gives
        // "07", and 0 with "##" gives an empty text.
        auto zeros = static_cast<std::size_t>(std::count(specifier.begin(), specifier.end(), '0'));
        std::string digits = value == 0 && zeros == 0 ? "" : Digits(Magnitude(value), 10, false);
        if (zeros > digits.size()) digits.insert(0, zeros - digits.size(), '0');
        return (value < 0 ? "-" : "") + digits;
    }
    throw FormatError("Format specifier was invalid: \"" + std::string(specifier) + "\"");
}

// Whole seconds until `endMs`, rounded up, exactly (no float rounding).
std::int64_t CeilSeconds(std::int64_t endMs, std::int64_t nowMs) {
    // Division truncates toward zero, so only a positive remainder needs the extra second: 1500 ms
    // left gives 2, and an end 1500 ms ago gives -1.
    std::int64_t delta = endMs - nowMs;
    std::int64_t q = delta / 1000;
    if (delta % 1000 > 0) ++q;
    return q;
}

// A very distant end time is pinned to the int limits; a plain cast could turn it into an
// unrelated number.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Scans the format once, copying plain characters, reducing doubled braces to one and replacing
// each item of the form {index,width:specifier}. For example, "{0,5:D2}" with 7 formats to "07"
// and is then padded to three spaces and "07". An item ends at the first closing brace, and a lone
// closing brace outside an item throws.
std::string TimeCounter::FormatComposite(std::string_view fmt, std::initializer_list<std::int64_t> args) {
    std::vector<std::int64_t> values(args);
    std::string out;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c == '}') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        std::size_t close = fmt.find('}', i);
        if (close == std::string_view::npos)
            throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        std::string_view item = fmt.substr(i + 1, close - i - 1);
        std::string_view specifier;
        // The colon is split off before the comma, so a comma after the colon stays in the
        // specifier and is not taken as a width.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            specifier = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        std::string_view align;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            align = item.substr(comma + 1);
            item = item.substr(0, comma);
        }
        auto trim = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        item = trim(item);
        align = trim(align);
        // Six digits at most keep the atoi below within the range of int.
        bool indexOk = !item.empty() && item.size() <= 6 &&
                       std::all_of(item.begin(), item.end(), [](char d) { return d >= '0' && d <= '9'; });
        if (!indexOk) throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
        auto index = static_cast<std::size_t>(std::atoi(std::string(item).c_str()));
        if (index >= values.size())
            throw FormatError("Index (zero based) must be less than the size of the argument list: \"" +
                              std::string(fmt) + "\"");
        std::string text = FormatInteger(values[index], specifier);
        if (!align.empty()) {
            std::string_view digits = align.front() == '-' ? align.substr(1) : align;
            bool alignOk = !digits.empty() && digits.size() <= 6 &&
                           std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
            if (!alignOk) throw FormatError("Input string was not in a correct format: \"" + std::string(fmt) + "\"");
            auto width = static_cast<std::size_t>(std::atoi(std::string(digits).c_str()));
            // The width pads but never cuts. A leading minus puts the spaces after the text, so
            // "{0,-4}" with 12 gives "12" and two spaces.
            if (text.size() < width) {
                if (align.front() == '-') text.append(width - text.size(), ' ');
                else text.insert(0, width - text.size(), ' ');
            }
        }
        out += text;
        i = close + 1;
    }
    return out;
}

std::int64_t TimeCounter::NowMilliseconds() {
    // UTC, not local time: a countdown must not jump when daylight saving starts or ends.
    return engine::Clock::UnixMilliseconds();
}

engine::Text* TimeCounter::Lookup(engine::Handle<engine::Text>& cache) {
    // A failed search is not cached, so a text added to the object later is still found.
    if (auto* t = cache.Get()) return t;
    auto* found = GetComponent<engine::Text>();
    if (found) cache = engine::Handle<engine::Text>(found);
    return found;
}

engine::Text* TimeCounter::UIText() { return Lookup(uiText); }
engine::Text* TimeCounter::MeshText() { return nullptr; }
engine::Text* TimeCounter::RichText() { return Lookup(richText); }

float TimeCounter::Progress() const {
    // This also keeps the division below away from a zero total. With 3 of 10 seconds left the
    // result is 0.7.
    if (totalSeconds <= 0) return 1.0f;
    return 1.0f - static_cast<float>(remain) / static_cast<float>(totalSeconds);
}

void TimeCounter::SetRemainSeconds(int second) {
    // 64-bit product: long countdowns must not wrap into the past.
    SetEndTime(NowMilliseconds() + static_cast<std::int64_t>(second) * 1000);
}

void TimeCounter::SetRemainMilSeconds(std::int64_t milSecond) { SetEndTime(NowMilliseconds() + milSecond); }

void TimeCounter::SetEndSeconds(std::int64_t endtime) { SetEndTime(endtime); }

void TimeCounter::SetEndTime(std::int64_t endtime) {
    endTime = endtime;
    // No shown value is -1, so the tick below writes the text and calls tickAction even if the new
    // countdown starts on the second already shown.
    remain = -1;
    // Must be set before the tick, because Progress divides by it. An end already in the past
    // gives 0, and the tick then calls doneAction before this method returns.
    totalSeconds = ClampToInt(std::max<std::int64_t>(CeilSeconds(endtime, NowMilliseconds()), 0));
    UpdateTick();
}

// Freezes the label at the given number; a negative one counts and shows as 0. totalSeconds is
// kept, so Progress is still measured against the last total.
void TimeCounter::StopWithRemian(int number) {
    endTime = 0;
    remain = std::max(number, 0);
    SetTxt(FormatString(number));
}

// remain keeps its last value here, so Remain and Progress still tell where the countdown stood.
void TimeCounter::StopWithString(const std::string& str) {
    endTime = 0;
    SetTxt(str);
}

void TimeCounter::UpdateTick() {
    int r = ClampToInt(CeilSeconds(endTime, NowMilliseconds()));
    // Update calls this every frame, so most calls within one second end here. The second test
    // lets the -1 from SetEndTime through even when r is -1 as well.
    if (r == remain && remain >= 0) return;
    remain = std::max(r, 0);
    SetTxt(FormatString(remain));
    // Copies: a callback may replace itself or start the next countdown.
    if (auto tick = tickAction) tick(Progress());
    if (r <= 0) {
        // Cleared before doneAction runs, so a countdown started by that callback keeps its own
        // end time, and the finished one is not reported again on the next frame.
        endTime = 0;
        if (auto done = doneAction) done();
    }
}

std::string TimeCounter::FormatString(int tick) const {
    std::int64_t t = std::max(tick, 0);
    // m counts all minutes and mm only those past the full hour. 3725 seconds give h 1, m 62, mm 2
    // and ss 5, so MSECOND can pass minutes above 59.
    std::int64_t h = t / 3600, m = t / 60, mm = m % 60, ss = t % 60;
    try {
        switch (countertype) {
        // Minutes and hours are rounded down, so MINUTE passes 0 during the last 59 seconds.
        case TimerType::MINUTE: return FormatComposite(format, {m});
        case TimerType::HOUR: return FormatComposite(format, {h});
        case TimerType::MSECOND: return FormatComposite(format, {m, ss});
        case TimerType::HMINUTE: return FormatComposite(format, {h, mm});
        case TimerType::HMSECOND: return FormatComposite(format, {h, mm, ss});
        case TimerType::Auto:
            // 3725 seconds show as "01:02:05"; at zero the hours drop out and the label reads
            // "00:00".
            if (t > 0) return FormatComposite("{0:D2}:{1:D2}:{2:D2}", {h, mm, ss});
            return FormatComposite("{0:D2}:{1:D2}", {mm, ss});
        case TimerType::SECONDS:
        default: return FormatComposite("{0:D2}", {t});
        }
    } catch (const FormatError& e) {
        // A bad authored format must not stop the game; show the bare seconds.
        engine::Log::Warning("TimeCounter \"" + (GetGameObject() ? GetGameObject()->Name() : std::string()) +
                             "\": " + e.what());
        return FormatComposite("{0:D2}", {t});
    }
}

void TimeCounter::SetTxt(const std::string& txt) {
    engine::Text* target = nullptr;
    switch (textType) {
    case TextType::UIText: target = UIText(); break;
    case TextType::MeshText: target = MeshText(); break;
    case TextType::RichText: target = RichText(); break;
    }
    // Without a matching text element the string is dropped, but the countdown and its callbacks
    // carry on.
    if (target) target->SetText(txt);
}

void TimeCounter::OnEnable() {
    // Refreshes the label on enabling without waiting for Update. If the end passed while the
    // object was disabled, doneAction runs from here.
    if (endTime > 0) UpdateTick();
}

void TimeCounter::Update() {
    if (endTime > 0) UpdateTick();
}

void TimeCounter::OnDestroy() {
    // Releases whatever the callbacks captured; UpdateTick tests both for empty before calling
    // them.
    doneAction = nullptr;
    tickAction = nullptr;
}

void TimeCounter::Fields(engine::FieldBinder& b) {
    b("textType", textType);
    b("countertype", countertype);
    b("format", format);
}

void RegisterCountdownAndTabComponents(engine::ComponentRegistry& registry) {
    registry.Register<TimeCounter>("TimeCounter");
    registry.Register<KestinCommon::TabPageController>("TabPageController");
}
