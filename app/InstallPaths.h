#pragma once
#include <string>

namespace zavrel {

// Where an installed game keeps its assets, relative to its prefix: Debian's
// place for games, <prefix>/games/zavrel reading <prefix>/share/games/zavrel
// (app/CMakeLists.txt installs them so).
inline constexpr const char* InstalledAssetsFolder = "share/games/zavrel";

// This process's binary (/proc/self/exe), links resolved; empty when unknown.
std::string ExecutablePath();

// The assets beside an installed binary at `executable`: <prefix>/share/games/zavrel
// when it holds the game's settings, else empty (a binary in a build tree).
std::string InstalledAssetsDir(const std::string& executable);

// The default for --assets: the installed assets when there are any, else
// the checkout's the build was made from.
std::string DefaultAssetsDir(const std::string& executable, const std::string& buildAssets);

} // namespace zavrel
