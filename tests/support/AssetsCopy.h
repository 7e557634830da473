#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

// The shipped assets under `folder` with some settings changed: every entry
// but Settings.json links to the shipped one, and Settings.json is the
// shipped one with `overrides` merged in.
inline std::string AssetsWithSettings(const std::filesystem::path& folder, const nlohmann::ordered_json& overrides) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(ZAVREL_ASSETS_DIR))
        if (entry.path().filename() != "Settings.json")
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    std::ifstream in(fs::path(ZAVREL_ASSETS_DIR) / "Settings.json");
    nlohmann::ordered_json settings = nlohmann::ordered_json::parse(in);
    for (const auto& [key, value] : overrides.items()) settings[key] = value;
    std::ofstream(folder / "Settings.json") << settings.dump(4);
    return folder.string();
}

} // namespace testsupport
