#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zavrel {

struct Options {
    bool help = false;
    bool headless = false;
    std::string dataDir;   // resolved: never empty after Parse succeeds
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

// Parses argv (without the program name). `environment` supplies XDG_DATA_HOME
// and HOME so tests need not touch the real environment.
ParseResult ParseCommandLine(const std::vector<std::string>& args, const std::string& defaultAssets,
                             const std::string& xdgDataHome, const std::string& home);

std::string UsageText();

} // namespace zavrel
