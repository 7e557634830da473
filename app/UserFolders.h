#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace zavrel {

// The variables that place the game's files, as the process got them.
// Tests pass their own.
struct Environment {
    std::string home;
    std::string dataHome;       // XDG_DATA_HOME
    std::string configHome;     // XDG_CONFIG_HOME
    std::string stateHome;      // XDG_STATE_HOME
    std::string cacheHome = {}; // XDG_CACHE_HOME

    static Environment OfProcess();
};

// Where one run keeps its files. Each is empty when it cannot be known
// (no HOME and no usable variable).
struct UserFolders {
    std::string data;       // progress: PlayerData.json, the outbox, the plug-in's files
    std::string config;     // settings.json and the settings kept aside
    std::string state;      // zavrel.log, zavrel.log.prev
    std::string cache = {}; // pictures rasterised in earlier runs; empty: none kept
};

// A base-directory variable's folder: its value when it is absolute, else
// `fallback` (".config") under `home`. The base-directory rules ignore a
// relative value: it would move with the working directory.
std::string BaseFolder(const std::string& value, const std::string& home, const std::string& fallback);

// XDG_DATA_HOME's folder (~/.local/share without it).
std::string DataHome(const Environment& env);

// The desktop's places: zavrel/ under XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_STATE_HOME and XDG_CACHE_HOME (~/.local/share, ~/.config,
// ~/.local/state, ~/.cache without them).
UserFolders DesktopFolders(const Environment& env);

// --data-dir DIR: everything in DIR, as the game always did; the cache in
// DIR/cache.
UserFolders OneFolder(const std::string& dir);

// The folders of a run with `args` (a command line that reads): all in the
// one --data-dir names, else the desktop's.
UserFolders FoldersForRun(const std::vector<std::string>& args, const std::string& defaultAssets,
                          const Environment& env);

// Makes each folder (missing parents too) private to the player, 0700. A
// folder of another user, or a symbolic link where a folder should be, is
// refused. The error for the player, naming the folder; nothing when ready.
std::optional<std::string> PrepareFolders(const UserFolders& folders);

// Makes the cache folder as PrepareFolders makes the others. The game runs
// without one, so a problem (a folder of another user, a link) is the
// warning to log; nothing when ready or when there is no cache folder.
std::optional<std::string> PrepareCacheFolder(const UserFolders& folders);

// What moving an earlier version's files did: lines for the log, which
// opens after them, and the folder settings.json is read from.
struct EarlierFiles {
    std::vector<std::pair<engine::LogKind, std::string>> logLines;
    std::string settingsFolder;
};

// An earlier version kept the settings and the log in the data folder.
// Moves settings.json and settings.json.corrupt-* to the config folder and
// zavrel.log, zavrel.log.prev to the state folder, each only when its name is
// free there: what the new place holds is newer and is never replaced. A
// settings.json that could not be moved, with none in the config folder, is
// read where it is. Nothing moves when the folders are one. Call before the
// log file opens.
EarlierFiles MoveEarlierFiles(const UserFolders& folders);

} // namespace zavrel
