/*
 * Turns the program's arguments into an Options record, or into one error message for the user.
 * ParseCommandLine walks the arguments once, left to right, and stops at the first bad one; a
 * repeated option overwrites its earlier value. Rules that span several options, and the default
 * directories, wait until the loop is over, so the order of the options does not matter to them.
 * The environment values come in as parameters, and nothing here touches the file system.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace zavrel {
namespace {

// stod skips leading blanks and stops at the first character it cannot use, so the used count must
// cover the whole text: "1.5s" uses 3 of 4 characters and is refused. It throws on text with no
// number and on overflow, and it accepts "inf" and "nan", which isfinite turns away.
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

// from_chars takes a leading minus but no plus sign or blanks, and it reports overflow through ec.
// The caller checks for negative values itself.
bool ParseInteger(const std::string& text, long long& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty();
}

} // namespace

std::string UsageText() {
    return "Usage: zavrel [options]\n"
           "  --help               show this text and exit\n"
           "  --headless           run without a window, in fixed time steps\n"
           "                       (a window opens when a display is present)\n"
           "  --data-dir DIR       where progress and logs are kept\n"
           "                       (default: $XDG_DATA_HOME/zavrel or ~/.local/share/zavrel)\n"
           "  --assets DIR         the game's assets (default: <prefix>/share/zavrel when\n"
           "                       installed, else the ones this build ships)\n"
           "  --seconds S          stop after S seconds of game time\n"
           "  --frames N           stop after N frames\n"
           "  --fixed-dt SECONDS   length of one headless step (default 1/60)\n"
           "  --screenshot FILE    write a PNG of the last frame when the run ends\n"
           "  --script FILE        run an automation script headless (implies --headless),\n"
           "                       exit 0 when it passes, 1 on a failed check, 2 if it does not parse\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultAssets,
                             const std::string& xdgDataHome, const std::string& home) {
    ParseResult result;
    Options& o = result.options;
    // Returns a copy of result that still holds the options read so far, so error has to be
    // checked before options is used.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits, so --data-dir=/a=b gives the value /a=b.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // Moving i past the value keeps the loop from reading it as an option. Any next
            // argument is taken, even one that starts with dashes.
            out = args[++i];
            return true;
        };
        auto flag = [&]() { return !inlineValue; };

        if (arg == "--help" || arg == "-h") {
            if (!flag()) return fail("--help takes no value");
            o.help = true;
        } else if (arg == "--headless") {
            if (!flag()) return fail("--headless takes no value");
            o.headless = true;
        } else if (arg == "--data-dir" || arg == "--assets") {
            std::string dir;
            if (!takeValue(dir) || dir.empty()) return fail(arg + " needs a directory");
            (arg == "--data-dir" ? o.dataDir : o.assetsDir) = dir;
        } else if (arg == "--screenshot") {
            if (!takeValue(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file name");
        } else if (arg == "--script") {
            if (!takeValue(o.script) || o.script.empty()) return fail("--script needs a file name");
        } else if (arg == "--seconds") {
            std::string text;
            double seconds = 0;
            if (!takeValue(text)) return fail("--seconds needs a number of seconds");
            if (!ParseDouble(text, seconds) || seconds < 0)
                return fail("--seconds: '" + text + "' is not a number of seconds (0 or more)");
            o.seconds = seconds;
        } else if (arg == "--frames") {
            std::string text;
            long long frames = 0;
            if (!takeValue(text)) return fail("--frames needs a number of frames");
            if (!ParseInteger(text, frames) || frames < 0)
                return fail("--frames: '" + text + "' is not a whole number of frames (0 or more)");
            o.frames = frames;
        } else if (arg == "--fixed-dt") {
            std::string text;
            double dt = 0;
            if (!takeValue(text)) return fail("--fixed-dt needs a number of seconds");
            if (!ParseDouble(text, dt) || dt <= 0 || dt > 1)
                return fail("--fixed-dt: '" + text + "' must be a number of seconds above 0 and at most 1");
            o.fixedDt = dt;
        } else {
            return fail("unknown option '" + args[i] + "'");
        }
    }

    // frames and seconds are tested for presence, not value, so --frames 0 conflicts with a script
    // too.
    if (!o.script.empty()) {
        // The script decides when the run ends.
        if (o.frames || o.seconds) return fail("--script cannot be combined with --frames or --seconds");
        o.headless = true;
    }
    if (o.assetsDir.empty()) o.assetsDir = defaultAssets;
    // An empty string counts as unset. With xdgDataHome "/x" the result is /x/zavrel; with only
    // home "/h" it is /h/.local/share/zavrel.
    if (o.dataDir.empty()) {
        if (!xdgDataHome.empty()) o.dataDir = xdgDataHome + "/zavrel";
        else if (!home.empty()) o.dataDir = home + "/.local/share/zavrel";
        else return fail("no --data-dir given and neither XDG_DATA_HOME nor HOME is set");
    }
    return result;
}

} // namespace zavrel
