/*
 * Decides where a run keeps its progress, settings, log and cache, makes those folders private,
 * and brings over files an earlier version left in the data folder. Environment values become a
 * UserFolders, either the desktop's four places or one folder for everything, and the remaining
 * functions work on that. PrepareFolders has to succeed before MoveEarlierFiles, which needs the
 * targets to exist. Problems come back as text or as log lines, since the log is not open yet.
 */
#include "app/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/CommandLine.h"
#include "game/common/utils/PrivateFiles.h"
#include "game/core/SettingsManager.h"

namespace zavrel {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one look the same from here on.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An empty base stays empty; joining it would give a relative path such as "zavrel" in the working
// directory.
std::string Under(const std::string& base, const std::string& name) {
    return base.empty() ? std::string() : (fs::path(base) / name).string();
}

std::optional<std::string> PrepareFolder(const std::string& dir, const std::string& what) {
    if (auto failure = PrivateFiles::MakeFolder(dir)) {
        if (failure->error == ELOOP) return what + ": '" + dir + "' is a symbolic link, not a folder";
        return what + ": cannot create the directory '" + dir + "': " + std::strerror(failure->error);
    }
    // lstat looks at the entry itself, not at what a link points to, so the owner checked below is
    // the folder's own.
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0)
        return what + ": cannot create the directory '" + dir + "': " + std::strerror(errno);
    // Progress, the address and the settings are the player's alone.
    if (info.st_uid != ::geteuid()) return what + ": '" + dir + "' belongs to another user";
    return std::nullopt;
}

// Two spellings of one folder, or a path through a link, also count as the same. When the
// comparison fails, say because one is missing, they count as different.
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// A dangling link exists too, so a name taken by one is not treated as free.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Moves `name` from the data folder to `to`; false when it stays there.
bool MoveOne(const std::string& from, const std::string& to, const std::string& name, EarlierFiles& found) {
    const std::string source = Under(from, name);
    if (!Exists(source)) return false;
    const std::string target = Under(to, name);
    if (Exists(target)) {
        found.logLines.emplace_back(engine::LogKind::Log,
                                    "Kept " + source + " from an earlier version where it is: " + target + " is newer");
        return false;
    }
    if (auto failure = PrivateFiles::MoveNoReplace(source, target)) {
        found.logLines.emplace_back(engine::LogKind::Warning,
                                    "Could not move " + source + " to " + target + " (" + failure->Text() + ")");
        return false;
    }
    found.logLines.emplace_back(engine::LogKind::Log, "Moved " + source + " from an earlier version to " + target);
    return true;
}

} // namespace

Environment Environment::OfProcess() {
    // All five are strings, so the order must follow Environment's fields; a swap would still
    // compile.
    return {Variable("HOME"), Variable("XDG_DATA_HOME"), Variable("XDG_CONFIG_HOME"), Variable("XDG_STATE_HOME"),
            Variable("XDG_CACHE_HOME")};
}

std::string BaseFolder(const std::string& value, const std::string& home, const std::string& fallback) {
    // With home "/home/ana" and fallback ".config", "/data/cfg" is kept, while "cfg" or an empty
    // value gives "/home/ana/.config".
    if (!value.empty() && value.front() == '/') return value;
    return Under(home, fallback);
}

std::string DataHome(const Environment& env) { return BaseFolder(env.dataHome, env.home, ".local/share"); }

UserFolders DesktopFolders(const Environment& env) {
    return {Under(DataHome(env), "zavrel"), Under(BaseFolder(env.configHome, env.home, ".config"), "zavrel"),
            Under(BaseFolder(env.stateHome, env.home, ".local/state"), "zavrel"),
            Under(BaseFolder(env.cacheHome, env.home, ".cache"), "zavrel")};
}

UserFolders OneFolder(const std::string& dir) { return {dir, dir, dir, Under(dir, "cache")}; }

UserFolders FoldersForRun(const std::vector<std::string>& args, const std::string& defaultAssets,
                          const Environment& env) {
    // Scanned with no default to fall back on, the command line reads only
    // when --data-dir names a folder.
    ParseResult given = ParseCommandLine(args, defaultAssets, "", "");
    return given.error.empty() ? OneFolder(given.options.dataDir) : DesktopFolders(env);
}

std::optional<std::string> PrepareFolders(const UserFolders& folders) {
    // Equal strings are what OneFolder produces, so one check is enough and the message can name
    // the option the player typed.
    if (folders.data == folders.config && folders.data == folders.state)
        return PrepareFolder(folders.data, "--data-dir");
    const std::pair<const std::string*, const char*> each[] = {{&folders.data, "the data folder"},
                                                               {&folders.config, "the settings folder"},
                                                               {&folders.state, "the log folder"}};
    for (auto [dir, what] : each) {
        if (dir->empty()) return std::string(what) + ": neither its XDG variable nor HOME is set";
        if (auto problem = PrepareFolder(*dir, what)) return problem;
    }
    return std::nullopt;
}

std::optional<std::string> PrepareCacheFolder(const UserFolders& folders) {
    // No known place for a cache is not a problem to report; the caller finds the path empty.
    if (folders.cache.empty()) return std::nullopt;
    return PrepareFolder(folders.cache, "the cache folder");
}

EarlierFiles MoveEarlierFiles(const UserFolders& folders) {
    EarlierFiles found;
    found.settingsFolder = folders.config;
    const std::string settings = SettingsManager::FileName;
    if (!SameFolder(folders.data, folders.config)) {
        // MoveOne also returns false when there was nothing to move, so both places are looked at
        // again. Only settings still in the data folder, with none in the config folder, change
        // where they are read from.
        if (!MoveOne(folders.data, folders.config, settings, found) && !Exists(Under(folders.config, settings)) &&
            Exists(Under(folders.data, settings))) {
            found.settingsFolder = folders.data;
            found.logLines.emplace_back(engine::LogKind::Warning,
                                        "Settings are read from " + Under(folders.data, settings) + " this time");
        }
        std::error_code ec;
        const std::string aside = settings + ".corrupt-";
        // Names are gathered first because moving files out of a folder while iterating over it
        // leaves open which entries are still visited.
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(folders.data, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(aside)) kept.push_back(name);
        }
        for (const std::string& name : kept) MoveOne(folders.data, folders.config, name, found);
    }
    // Tested apart from the config folder, since either one may coincide with the data folder on
    // its own.
    if (!SameFolder(folders.data, folders.state)) {
        for (const char* name : {"zavrel.log", "zavrel.log.prev"}) MoveOne(folders.data, folders.state, name, found);
    }
    return found;
}

} // namespace zavrel
