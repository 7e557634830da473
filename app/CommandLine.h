#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zavrel {

struct Options {
    // Either ends the scan: nothing after it is read, nothing is resolved.
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string dataDir;   // resolved: never empty after Parse succeeds (but for help or version)
    std::string assetsDir; // resolved
    std::optional<double> seconds;
    std::optional<long long> frames;
    double fixedDt = 1.0 / 60.0;
    std::string screenshot; // a PNG of the last frame written at exit; empty: none
    std::string script;     // automation script run headless; empty: none (sets headless)
};

struct ParseResult {
    Options options;
    std::string error; // empty on success
};

// Parses argv (without the program name) as GNU programs do, with the C
// library's getopt_long. XDG_DATA_HOME and HOME are passed in so tests need
// not touch the real environment.
ParseResult ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultAssets,
                             const std::string& xdgDataHome, const std::string& home);

std::string UsageText();

} // namespace zavrel
