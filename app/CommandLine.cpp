/*
 * Turns the argument list into Options and checks each value before the game sees it.
 * ParseCommandLine makes one pass over cli::LongOptions, storing values by code, and only then
 * applies the rules that depend on several options and fills in the folders. A refusal ends the
 * work at once and travels back in ParseResult::error, so callers look at the error before
 * trusting the options. Nothing here touches the file system or the environment; the defaults come
 * in as arguments.
 */
#include "app/CommandLine.h"

#include <array>
#include <charconv>
#include <cmath>

#include "cli/LongOptions.h"

namespace zavrel {
namespace {

// std::stod stops at the first character it cannot use and throws when there is no number or it is
// out of range. Comparing `used` with the length refuses trailing text: "5s" reads 5 with used 1
// of 2. The finite check is needed because stod also accepts "inf" and "nan".
bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        out = std::stod(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size() && std::isfinite(out);
}

// Unlike stod, from_chars skips no leading blanks and takes no plus sign, and it reports overflow
// through `ec` instead of throwing. "10x" leaves `ptr` at the x and is refused.
bool ParseInteger(const std::string& text, long long& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty();
}

// getopt_long's codes: 'h' and 'V' double as -h and -V, the rest are beyond
// any character.
enum Code : int {
    Help = 'h',
    Version = 'V',
    Headless = 256,
    DataDir,
    Assets,
    Seconds,
    Frames,
    FixedDt,
    Screenshot,
    Script,
};

// A new option needs its code above, a row here with the array size raised, and a case in
// ParseCommandLine's switch. The last column is null for the options whose case reads no value.
constexpr std::array<cli::Spec, 10> specs{{
    {"help", Help, nullptr},
    {"version", Version, nullptr},
    {"headless", Headless, nullptr},
    {"data-dir", DataDir, "a directory"},
    {"assets", Assets, "a directory"},
    {"seconds", Seconds, "a number of seconds"},
    {"frames", Frames, "a number of frames"},
    {"fixed-dt", FixedDt, "a number of seconds"},
    {"screenshot", Screenshot, "a file name"},
    {"script", Script, "a file name"},
}};

} // namespace

std::string UsageText() {
    return "Usage: zavrel [options]\n"
           "  --help               show this text and exit\n"
           "  -V, --version        show the version and exit\n"
           "  --headless           run without a window, in fixed time steps\n"
           "                       (a window opens when a display is present)\n"
           "  --data-dir DIR       keep progress, settings and log in DIR (default: progress in\n"
           "                       $XDG_DATA_HOME/zavrel or ~/.local/share/zavrel, settings and\n"
           "                       log in the desktop's config and state folders)\n"
           "  --assets DIR         the game's assets (default: <prefix>/share/games/zavrel when\n"
           "                       installed, else the ones this build ships)\n"
           "  --seconds S          stop after S seconds of game time\n"
           "  --frames N           stop after N frames\n"
           "  --fixed-dt SECONDS   length of one headless step (default 1/60)\n"
           "  --screenshot FILE    write a PNG of the last frame when the run ends\n"
           "  --script FILE        run an automation script headless (implies --headless),\n"
           "                       exit 0 when it passes, 1 on a failed check, 2 if it does not parse\n"
           "A value goes as --frames 10 or --frames=10. An option may be shortened while it\n"
           "stays unambiguous; given twice, the last one counts. There are no operands:\n"
           "whatever follows -- is refused.\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultAssets,
                             const std::string& xdgDataHome, const std::string& home) {
    ParseResult result;
    Options& o = result.options;
    // Returns a copy of `result`, so the options read before the error are still in it, without
    // the defaults filled in below.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    // In getopt's notation the leading colon tells a missing value apart from an unknown option; h
    // and V take no value.
    cli::LongOptions scan("zavrel", args, specs, ":hV");
    for (cli::Found found; scan.Next(found);) {
        if (!found.refused.empty()) return fail(found.refused);
        const int code = found.code;
        const std::string& value = found.value;
        switch (code) {
        // As GNU programs do, these answer at once: what follows is not read.
        case Help: o.help = true; return result;
        case Version: o.version = true; return result;
        case Headless: o.headless = true; break;
        case DataDir: o.dataDir = value; break;
        case Assets: o.assetsDir = value; break;
        case Screenshot: o.screenshot = value; break;
        case Script: o.script = value; break;
        case Seconds: {
            double seconds = 0;
            // Zero is allowed: LimitReached then holds before the first headless step, so the run
            // ends without one.
            if (!ParseDouble(value, seconds) || seconds < 0)
                return fail("--seconds: '" + value + "' is not a number of seconds (0 or more)");
            o.seconds = seconds;
            break;
        }
        case Frames: {
            long long frames = 0;
            if (!ParseInteger(value, frames) || frames < 0)
                return fail("--frames: '" + value + "' is not a whole number of frames (0 or more)");
            o.frames = frames;
            break;
        }
        case FixedDt: {
            double dt = 0;
            // Zero is refused here, unlike for the limits, because a step has to move time
            // forward: 0.02 passes, 0 and 1.5 do not.
            if (!ParseDouble(value, dt) || dt <= 0 || dt > 1)
                return fail("--fixed-dt: '" + value + "' must be a number of seconds above 0 and at most 1");
            o.fixedDt = dt;
            break;
        }
        default: return fail("unknown option '" + scan.Element() + "'");
        }
    }
    // Looked at after the loop, so a bad option is reported ahead of a stray operand.
    if (const auto operand = scan.FirstOperand())
        return fail("unexpected operand '" + *operand + "': zavrel takes options only");

    // Checked once everything is read, so the order of the options does not matter. The optionals
    // are tested for presence, not value: --frames 0 conflicts with a script too.
    if (!o.script.empty()) {
        // The script decides when the run ends.
        if (o.frames || o.seconds) return fail("--script cannot be combined with --frames or --seconds");
        o.headless = true;
    }
    if (o.assetsDir.empty()) o.assetsDir = defaultAssets;
    // With home "/home/ana" and no XDG value this gives "/home/ana/.local/share/zavrel".
    // FoldersForRun relies on the failure when both are empty to learn that no folder was named.
    if (o.dataDir.empty()) {
        if (!xdgDataHome.empty()) o.dataDir = xdgDataHome + "/zavrel";
        else if (!home.empty()) o.dataDir = home + "/.local/share/zavrel";
        else return fail("no --data-dir given and neither XDG_DATA_HOME nor HOME is set");
    }
    return result;
}

} // namespace zavrel
