#include "app/CommandLine.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zavrel {
namespace {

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

struct Spec {
    const char* name;
    int code;
    const char* needs; // what its value is; null for a flag
};

constexpr std::array<Spec, 10> specs{{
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

const Spec& SpecOf(int code) {
    for (const Spec& s : specs)
        if (s.code == code) return s;
    return specs[0];
}

std::string Needs(const Spec& s) { return "--" + std::string(s.name) + " needs " + s.needs; }

// What getopt_long refused (`found` is its '?' or ':'), in this program's words.
std::string Refused(int found, std::string_view element) {
    if (found == ':') return Needs(SpecOf(optopt));
    if (optopt != 0 && element.starts_with("--")) return "--" + std::string(SpecOf(optopt).name) + " takes no value";
    if (optopt != 0) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
    std::string_view typed = element.substr(2, element.find('=') - 2);
    std::string matches;
    for (const Spec& s : specs) {
        if (std::string_view(s.name).starts_with(typed))
            matches += (matches.empty() ? "--" : ", --") + std::string(s.name);
    }
    if (!typed.empty() && matches.find(',') != std::string::npos)
        return "option '--" + std::string(typed) + "' is ambiguous: " + matches;
    return "unknown option '" + std::string(element) + "'";
}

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
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    std::vector<std::string> words{"zavrel"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    std::vector<option> longOptions;
    for (const Spec& s : specs)
        longOptions.push_back({s.name, s.needs ? required_argument : no_argument, nullptr, s.code});
    longOptions.push_back({});

    // getopt_long keeps its place in globals: 0 starts a fresh scan, and its
    // own messages are off so that ours say what is wrong.
    optind = 0;
    opterr = 0;
    for (int code = 0; (code = getopt_long(argc, argv.data(), ":hV", longOptions.data(), nullptr)) != -1;) {
        if (code == '?' || code == ':') return fail(Refused(code, argv[optind - 1]));
        const std::string value = optarg ? optarg : "";
        const Spec& spec = SpecOf(code);
        if (spec.needs && value.empty()) return fail(Needs(spec));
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
            if (!ParseDouble(value, dt) || dt <= 0 || dt > 1)
                return fail("--fixed-dt: '" + value + "' must be a number of seconds above 0 and at most 1");
            o.fixedDt = dt;
            break;
        }
        default: return fail("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    // getopt_long moves operands behind the options; `--` makes the rest operands.
    if (optind < argc) return fail("unexpected operand '" + std::string(argv[optind]) + "': zavrel takes options only");

    if (!o.script.empty()) {
        // The script decides when the run ends.
        if (o.frames || o.seconds) return fail("--script cannot be combined with --frames or --seconds");
        o.headless = true;
    }
    if (o.assetsDir.empty()) o.assetsDir = defaultAssets;
    if (o.dataDir.empty()) {
        if (!xdgDataHome.empty()) o.dataDir = xdgDataHome + "/zavrel";
        else if (!home.empty()) o.dataDir = home + "/.local/share/zavrel";
        else return fail("no --data-dir given and neither XDG_DATA_HOME nor HOME is set");
    }
    return result;
}

} // namespace zavrel
