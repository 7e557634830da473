/*
 * Drives the one SettingsManager instance through start-ups in temporary data folders and compares
 * three views of a choice: the values in memory, the JSON on disk, and the effect on the window
 * and the sound channels. The instance outlives each test, so a file test calls Init on its own
 * folder before it relies on any value, and prepares an existing settings file before that call.
 * The later fixture boots the whole game instead, because volumes only mean something against the
 * levels the game sets itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "game/ads/SDKManager.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/SettingsManager.h"
#include "support/GameWorld.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using KestinCommon::AudioManager;

SettingsManager& Settings() { return SettingsManager::Instance(); }

// lstat describes a link itself instead of its target, and the mask drops the file type bits so
// that only permissions are compared. A path that can't be examined gives 0, which matches neither
// of the expected modes, 0600 and 0700.
unsigned ModeOf(const fs::path& p) {
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    // Directory order is unspecified, so callers rely on the number of copies and index only when
    // there is exactly one.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) found.push_back(entry.path());
    return found;
}

// The settings of one start-up in a data folder, without the rest of the game.
class SettingsFileTest : public ::testing::Test {
protected:
    void Start() { Settings().Init(world.data.path.string()); }
    // Reads the disk again on each call; a missing or malformed file makes the parse throw, which
    // fails the test.
    nlohmann::json Saved() { return nlohmann::json::parse(world.data.Read(SettingsManager::FileName)); }
    fs::path File() { return world.data.path / SettingsManager::FileName; }

    testsupport::TestWorld world;
};

TEST_F(SettingsFileTest, ChoicesAreSavedPrivatelyAndTheNextStartReadsThemBack) {
    Start();
    EXPECT_EQ(Settings().Current(), PlayerSettings{});
    EXPECT_FALSE(fs::exists(File())) << "only the player's own choices are written";

    Settings().SetMusicVolume(0.8);
    Settings().SetSoundVolume(0.25);
    Settings().SetMute(true);
    Settings().SetFullScreen(true);
    EXPECT_TRUE(world.engine->FullScreen()) << "the window follows the engine";
    nlohmann::json saved = Saved();
    EXPECT_EQ(saved["musicVolume"], 0.8) << "kept to thousandths, so the file reads as written";
    EXPECT_EQ(saved["soundVolume"], 0.25);
    EXPECT_EQ(saved["mute"], true);
    EXPECT_EQ(saved["fullScreen"], true);
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));

    // The next run: a new engine, windowed until the settings say otherwise.
    testsupport::TestWorld next;
    // The second world has its own data folder, so carrying the file over is what makes it the
    // next run of the same player.
    next.data.Write(SettingsManager::FileName, world.data.Read(SettingsManager::FileName));
    // Without this precondition the final check could pass on an engine that was already full
    // screen.
    ASSERT_FALSE(next.engine->FullScreen());
    Settings().Init(next.data.path.string());
    // The fields are, in order, music volume, sound volume, mute and full screen.
    PlayerSettings expected{0.8, 0.25, true, true};
    EXPECT_EQ(Settings().Current(), expected);
    EXPECT_TRUE(next.engine->FullScreen()) << "applied at start";
}

TEST_F(SettingsFileTest, ASliderBeingDraggedIsHeardButWrittenOnlyWhenLetGo) {
    Start();
    int changes = 0;
    // The lambda refers to a local variable while the signal belongs to the long-lived instance,
    // so the connection is cut before the test ends. Cutting it before the clamping calls also
    // keeps those out of the count.
    engine::Connection counting = Settings().changed.Connect([&] { ++changes; });
    Settings().SetMusicVolume(0.5, /*save=*/false);
    // Rounded to thousandths: 0.4004 is 400.4 thousandths, which becomes 400, so 0.4 is stored.
    Settings().SetMusicVolume(0.4004, /*save=*/false);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_DOUBLE_EQ(Settings().Current().musicVolume, 0.4);
    // Let go where the last move left it: nothing changes, it is written.
    Settings().SetMusicVolume(0.4);
    EXPECT_EQ(Saved()["musicVolume"], 0.4);
    // The moves to 0.5 and to 0.4 each notify; the final call finds 0.4 already stored, so it
    // saves without notifying.
    EXPECT_EQ(changes, 2);
    counting.Disconnect();
    // Out-of-range values are clamped to 0..1 instead of refused: 7 is saved as 1.0 and -2 as 0.0.
    Settings().SetMusicVolume(7);
    Settings().SetSoundVolume(-2);
    EXPECT_EQ(Saved()["musicVolume"], 1.0);
    EXPECT_EQ(Saved()["soundVolume"], 0.0);
}

// One obstacle at the settings path. The name becomes the test's suffix, so it must contain only
// characters GoogleTest accepts there. The second path given to make lies in another folder, and
// only the link case uses it.
struct Unreadable {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
};

class UnreadableSettings : public SettingsFileTest, public ::testing::WithParamInterface<Unreadable> {};

// Whatever is in the way is kept aside untouched, the game starts with the
// defaults, and the next change writes a good file in its place.
TEST_P(UnreadableSettings, AreKeptAsideAndTheDefaultsUsed) {
    testsupport::TempDir other;
    GetParam().make(File(), other.path / "target.json");
    // symlink_status doesn't follow links, so the link case is seen as a link and not as the
    // regular file behind it. Type and text must be taken before Start, which moves the obstacle
    // away.
    const fs::file_type kind = fs::symlink_status(File()).type();
    const std::string before = kind == fs::file_type::regular ? world.data.Read(SettingsManager::FileName) : "";

    Start();
    EXPECT_EQ(Settings().Current(), PlayerSettings{});
    auto copies = CorruptCopies(world.data.path);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::symlink_status(copies[0]).type(), kind) << "moved aside as it was";
    if (kind == fs::file_type::regular) {
        EXPECT_EQ(world.data.Read(copies[0].filename().string()), before);
    }
    EXPECT_TRUE(world.Logged("could not be read", engine::LogKind::Error));
    EXPECT_TRUE(world.Logged(copies[0].filename().string(), engine::LogKind::Error)) << "the log names the copy";

    Settings().SetMute(true);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    EXPECT_EQ(Saved()["mute"], true);
    // Only the link case creates this target, so the check is skipped for the others.
    if (fs::exists(other.path / "target.json")) {
        EXPECT_EQ(other.Read("target.json"), R"({"mute": false})") << "a link is never written through";
    }
}

// Four cases are regular files with unusable content. The folder case has a child inside, so it
// can't be removed or replaced as an empty directory could be.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSettings,
    ::testing::Values(
        Unreadable{"BrokenJson", [](const fs::path& f, const fs::path&) { std::ofstream(f) << R"({"mute": tru)"; }},
        Unreadable{"Empty", [](const fs::path& f, const fs::path&) { std::ofstream(f) << ""; }},
        Unreadable{"WrongType",
                   [](const fs::path& f, const fs::path&) { std::ofstream(f) << R"({"musicVolume": "loud"})"; }},
        Unreadable{"NotAnObject", [](const fs::path& f, const fs::path&) { std::ofstream(f) << "[1, 2]"; }},
        Unreadable{"AFolder", [](const fs::path& f, const fs::path&) { fs::create_directories(f / "inside"); }},
        Unreadable{"ALink",
                   [](const fs::path& f, const fs::path& target) {
                       // The target holds well-formed settings, so this case is turned down for
                       // being a link, not for its content. The temporary stream closes at the end
                       // of the statement, so the text is on disk before Start.
                       std::ofstream(target) << R"({"mute": false})";
                       fs::create_symlink(target, f);
                   }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SettingsFileTest, ReadableFilesKeepWhatTheyDoNotSayAndClampWhatTheySay) {
    world.data.Write(SettingsManager::FileName,
                     R"({"musicVolume": 3, "soundVolume": -0.5, "extra": [1], "mute": true})");
    Start();
    // 3 is clamped to 1 and -0.5 to 0, mute is taken as written, and the absent fullScreen keeps
    // its default of false. The unknown key is ignored.
    PlayerSettings expected{1, 0, true, false};
    EXPECT_EQ(Settings().Current(), expected);
    EXPECT_TRUE(CorruptCopies(world.data.path).empty());
}

TEST_F(SettingsFileTest, AMissingFolderIsMadePrivateAndALinkInTheTemporaryPlaceIsNotFollowed) {
    // Neither of the two levels exists yet, so the parent has to be created as well.
    const fs::path folder = world.data.path / "new" / "zavrel";
    Settings().Init(folder.string());
    Settings().SetMute(true);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / SettingsManager::FileName), 0600u);

    // Someone plants a link where the next save writes first.
    testsupport::TempDir other;
    std::ofstream(other.path / "victim") << "keep me";
    fs::create_symlink(other.path / "victim", folder / "settings.json.tmp");
    Settings().SetMute(false);
    EXPECT_EQ(other.Read("victim"), "keep me");
    // Asking about the link itself matters: a plain exists would follow it and report on the
    // victim.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "settings.json.tmp")));
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(folder / SettingsManager::FileName))["mute"], false);
}

// The player's levels over the channels the game itself turns up and down.
class SettingsSoundTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.Boot()); }
    // Gives -1 when there is no music channel or source. That lies outside the volume range, so a
    // missing source fails the comparison instead of passing for silence.
    static float MusicVolume() {
        const auto* bgm = AudioManager::Bgm();
        if (!bgm) return -1;
        const auto& sources = bgm->Sources();
        return sources.empty() || !sources[0] ? -1 : sources[0]->Volume();
    }
    testsupport::GameWorld game;
};

TEST_F(SettingsSoundTest, VolumesAndMuteScaleWhatTheGameSetsAndSurviveAVideo) {
    ASSERT_FLOAT_EQ(MusicVolume(), 1) << "the music plays from the start";
    const auto* sfx = AudioManager::Sfx();
    ASSERT_NE(sfx, nullptr);
    Settings().SetMusicVolume(0.5);
    Settings().SetSoundVolume(0.3);
    // The audible level is the game's level times the player's: 1 × 0.5 here.
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sfx->Level(), 0.3f);

    // A video turns the music off and on again: the player's half stays.
    game.Root().NoticeChangeOpen(true);
    ASSERT_EQ(SDKManager::Instance().ShowRewardedVideo([](std::string) {}), "0");
    game.plugin->Send("onRewardedVideoAdPlayStart", "zavrel");
    game.Frames(1);
    // The game's level is now 0, and 0 × 0.5 stays 0. Once the video closes it is 1 again, so 0.5
    // must return; a reading of 1 would mean the player's share was lost.
    EXPECT_FLOAT_EQ(MusicVolume(), 0);
    game.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    game.Frames(1);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);

    // Mute silences both channels without overwriting the stored volumes, which is why 0.5 and 0.3
    // return afterwards.
    Settings().SetMute(true);
    EXPECT_FLOAT_EQ(MusicVolume(), 0);
    EXPECT_FLOAT_EQ(sfx->Level(), 0);
    Settings().SetMute(false);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sfx->Level(), 0.3f);
}

TEST_F(SettingsSoundTest, TheWindowLeavingFullScreenIsRemembered) {
    Settings().SetFullScreen(true);
    // The desktop takes the window out of full screen (its own key, a drag).
    game.world.engine->SetFullScreen(false);
    // No settings setter was called for this change, so both memory and file must have followed
    // the engine.
    EXPECT_FALSE(Settings().Current().fullScreen);
    EXPECT_EQ(nlohmann::json::parse(game.world.data.Read(SettingsManager::FileName))["fullScreen"], false);
}

} // namespace
