#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/InstallPaths.h"
#include "support/Shell.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Shell;

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    // Width occupies bytes 16 to 19 and height 20 to 23, so 24 bytes must exist before word() may
    // index them. The {0, 0} result matches no expected icon size.
    if (bytes.size() < 24 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n") return {0, 0};
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Big-endian: bytes 0, 0, 1, 0 give 1 << 8 = 256. The cast keeps bytes from 0x80 up from
        // being sign-extended where char is signed.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// What `cmake --install` puts down of the game (its component; the
// feedback service is another package), laid out as Debian keeps games, and
// the installed game run from elsewhere with no --assets: it must find its
// assets from its own prefix, whichever prefix that is.
TEST(InstalledGame, HasItsTreeAndRunsFromItsPrefix) {
    testsupport::TempDir prefix, elsewhere;
    std::string out;
    const std::string install =
        std::string(ZAVREL_CMAKE) + " --install " + ZAVREL_BUILD_DIR + " --component game --prefix ";
    ASSERT_EQ(Shell(install + prefix.path.string(), out), 0) << out;

    const fs::path p = prefix.path;
    EXPECT_TRUE(fs::is_regular_file(p / "games/zavrel"));
    EXPECT_TRUE(fs::is_regular_file(p / "share/games/zavrel/Settings.json"));
    {
        std::ifstream in(p / "share/games/zavrel/Settings.json");
        auto settings = nlohmann::json::parse(in);
        EXPECT_EQ(settings["debugWindow"], false) << "no debug window in what players install";
        EXPECT_EQ(settings["feedbackBaseUrl"], "http://127.0.0.1:8765") << "the rest as shipped";
    }
    EXPECT_TRUE(fs::is_regular_file(p / "share/games/zavrel/templates/MainScene.json"));
    EXPECT_TRUE(fs::is_regular_file(p / "share/games/zavrel/sounds/bg.wav"));
    EXPECT_FALSE(fs::exists(p / "share/games/zavrel/README.md")) << "the assets' notes are for developers";
    const std::string entry = prefix.Read("share/applications/zavrel.desktop");
    for (const char* line : {"Type=Application\n", "Exec=zavrel\n", "Icon=zavrel\n", "Categories=Game;ArcadeGame;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    EXPECT_TRUE(fs::is_regular_file(p / "share/icons/hicolor/scalable/apps/zavrel.svg"));
    for (std::uint32_t size : {16u, 32u, 48u, 128u, 256u}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        auto [w, h] = PngSize(prefix.Read("share/icons/hicolor/" + name + "/apps/zavrel.png"));
        EXPECT_EQ(w, size) << name;
        EXPECT_EQ(h, size) << name;
    }
    EXPECT_EQ(zavrel::InstalledAssetsDir((p / "games/zavrel").string()),
              (fs::canonical(p) / "share/games/zavrel").string());
    // Started through a link elsewhere (a /usr/local/bin entry, say), the
    // binary's own prefix still counts.
    fs::create_directories(elsewhere.path / "bin");
    fs::create_symlink(p / "games/zavrel", elsewhere.path / "bin/zavrel");
    EXPECT_EQ(zavrel::InstalledAssetsDir((elsewhere.path / "bin/zavrel").string()),
              (fs::canonical(p) / "share/games/zavrel").string());

    ASSERT_EQ(Shell("cd " + elsewhere.path.string() + " && " + (p / "games/zavrel").string() +
                        " --headless --frames 30 --data-dir data",
                    out),
              0)
        << out;
    const std::string log = elsewhere.Read("data/zavrel.log");
    EXPECT_NE(log.find("assets from " + (fs::canonical(p) / "share/games/zavrel").string()), std::string::npos) << log;
    EXPECT_NE(log.find("stopped after 30 frames"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(elsewhere.path / "data/PlayerData.json"));
}

// A binary that is not installed (a build tree's) keeps the checkout's assets.
TEST(InstalledGame, ABuildTreeBinaryUsesTheBuildsAssets) {
    testsupport::TempDir tree;
    fs::create_directories(tree.path / "app");
    std::ofstream(tree.path / "app/zavrel") << "";
    EXPECT_EQ(zavrel::InstalledAssetsDir((tree.path / "app/zavrel").string()), "");
    EXPECT_EQ(zavrel::DefaultAssetsDir((tree.path / "app/zavrel").string(), "checkout/assets"), "checkout/assets");
    EXPECT_EQ(zavrel::DefaultAssetsDir("", "checkout/assets"), "checkout/assets");
    // A share/games/zavrel without the game's settings is someone else's folder.
    fs::create_directories(tree.path / "share/games/zavrel");
    EXPECT_EQ(zavrel::InstalledAssetsDir((tree.path / "app/zavrel").string()), "");
    // Nor are the assets an older install left in share/zavrel.
    fs::create_directories(tree.path / "share/zavrel");
    std::ofstream(tree.path / "share/zavrel/Settings.json") << "{}";
    EXPECT_EQ(zavrel::InstalledAssetsDir((tree.path / "app/zavrel").string()), "");
}

} // namespace
