/*
 * Finds the game's assets by starting from the running binary and looking beside its install
 * prefix, falling back to the build's own folder. Failures along the way become empty strings,
 * never exceptions for a missing file.
 */
#include "app/InstallPaths.h"

#include <filesystem>
#include <system_error>

namespace zavrel {

std::string ExecutablePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string InstalledAssetsDir(const std::string& executable) {
    if (executable.empty()) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    // games/zavrel may itself be reached through a link (from /usr/local/bin, say):
    // its target's prefix counts.
    fs::path binary = fs::canonical(executable, ec);
    if (ec) return {};
    // Drops the file name and its folder: /usr/games/zavrel leaves /usr, giving
    // /usr/share/games/zavrel.
    fs::path assets = binary.parent_path().parent_path() / InstalledAssetsFolder;
    if (!fs::is_regular_file(assets / "Settings.json", ec)) return {};
    return assets.string();
}

std::string DefaultAssetsDir(const std::string& executable, const std::string& buildAssets) {
    std::string installed = InstalledAssetsDir(executable);
    return installed.empty() ? buildAssets : installed;
}

} // namespace zavrel
