/*
 * Boots the whole game over a prepared data folder, opens the settings through the menu as a
 * player would, and checks what each control does to the window, to the audio or engine state, and
 * to the JSON file on disk. The settings text given to the fixture is written before the boot, so
 * a derived fixture picks its starting point just by passing other text. Text and Checked read
 * nodes under the window's panel, so a test has to call OpenFromTheMenu before them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/InputRouter.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/SettingsManager.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* window = "SettingsWindow//panel/";

// A returning player's booted game; `settingsFile` is what the data folder
// holds before the start (nothing when empty).
class SettingsWindowTest : public ::testing::Test {
protected:
    explicit SettingsWindowTest(std::string settingsFile = {})
        : game([file = std::move(settingsFile)](testsupport::GameWorld& g) {
              // An empty argument writes no file at all, which starts the game without saved
              // settings rather than with an empty document.
              if (!file.empty()) g.world.data.Write(SettingsManager::FileName, file);
          }) {}
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        PlayerMananger::Instance().dailyCheckModule.CheckToday();
        game.Player().guideState = GuideState::complete;
        game.Frames(1);
    }
    // From the main screen's menu, as a player gets there.
    void OpenFromTheMenu() {
        game.Click("MainUIWindow//btn_menu");
        game.Seconds(0.5);
        game.Click("MenuWindow//btn_settings");
        game.Seconds(0.5);
        ASSERT_TRUE(UIManager::Instance().FindWindow<SettingsWindow>());
    }
    std::string Text(const std::string& node) { return game.TextOf(window + node); }
    bool Checked(const std::string& row) {
        // The check marks have different names in the two rows. A row other than btn_mute falls
        // through to fullScreenGou, so a third one would need its own case.
        return game.Active(std::string(window) + row + "/box/" + (row == "btn_mute" ? "muteGou" : "fullScreenGou"));
    }
    const PlayerSettings& Current() { return SettingsManager::Instance().Current(); }
    // Parsed from disk at every call, so it shows what was written and not what the manager holds
    // in memory; broken JSON throws.
    nlohmann::json Saved() { return nlohmann::json::parse(game.world.data.Read(SettingsManager::FileName)); }

    testsupport::GameWorld game;
};

TEST_F(SettingsWindowTest, EveryControlActsAtOnceAndIsSaved) {
    OpenFromTheMenu();
    const auto* bgm = KestinCommon::AudioManager::Bgm();
    ASSERT_NE(bgm, nullptr);
    EXPECT_FALSE(UIManager::Instance().FindWindow("MenuWindow")) << "the settings take the menu's place";
    EXPECT_EQ(Text("musicValue"), "100%");
    EXPECT_FALSE(Checked("btn_mute"));

    game.Click(std::string(window) + "musicDown");
    game.Click(std::string(window) + "musicDown");
    // 100 goes to 90, back to 100, and the second press up has nowhere to go, which is what proves
    // the cap.
    game.Click(std::string(window) + "soundDown");
    game.Click(std::string(window) + "soundUp");
    game.Click(std::string(window) + "soundUp");
    EXPECT_EQ(Text("musicValue"), "80%");
    EXPECT_EQ(Text("soundValue"), "100%") << "up stops at the top";
    EXPECT_FLOAT_EQ(bgm->Level(), 0.8f);
    // An exact comparison of doubles: 0.8f widened to double would be about 0.80000001 and fail.
    EXPECT_EQ(Saved()["musicVolume"], 0.8);

    game.Click(std::string(window) + "btn_mute");
    EXPECT_TRUE(Checked("btn_mute"));
    EXPECT_FLOAT_EQ(bgm->Level(), 0);
    game.Click(std::string(window) + "btn_fullScreen");
    EXPECT_TRUE(Checked("btn_fullScreen"));
    EXPECT_TRUE(game.world.engine->FullScreen());
    EXPECT_EQ(Saved()["mute"], true);
    EXPECT_EQ(Saved()["fullScreen"], true);

    // The keys change the same settings; the open window follows them.
    engine::UISystem::Of(*game.world.engine).Input().KeyPress(engine::Key::M);
    // No frame is asked for after the key, so the mark has to change within the key press itself.
    EXPECT_FALSE(Checked("btn_mute"));

    game.Click(std::string(window) + "btn_close");
    game.Seconds(0.5);
    EXPECT_FALSE(UIManager::Instance().FindWindow("SettingsWindow"));
    EXPECT_EQ(UIManager::Instance().Windows().back()->WinName(), "MainUIWindow");
}

TEST_F(SettingsWindowTest, ASliderIsHeardWhileDraggedAndWrittenWhenLetGo) {
    OpenFromTheMenu();
    engine::InputRouter& input = engine::UISystem::Of(*game.world.engine).Input();
    auto* slider = game.Get<engine::Slider>(std::string(window) + "soundSlider");
    engine::SceneObject* track = slider->GetGameObject();
    const engine::Vec2 centre = engine::InputRouter::CentreOf(track);
    // Half the bar's width, scaled from its local units to those of the pointer. A point k halves
    // from the centre stands for (1 + k) / 2 of the range: 0.6 gives 0.8, and -0.5 gives 0.25.
    const float half = track->GetTransform().Rect().size.x * 0.5f * track->GetTransform().LossyScale().x;

    input.PointerDown(centre + engine::Vec2{half * 0.6f, 0});   // 80 %
    input.PointerMove(centre + engine::Vec2{-half * 0.5f, 30}); // 25 %, a little off the bar
    const auto* sfx = KestinCommon::AudioManager::Sfx();
    ASSERT_NE(sfx, nullptr);
    EXPECT_NEAR(sfx->Level(), 0.25f, 0.01f) << "heard while dragging";
    // This fixture started without a settings file, so a file found here would have come from the
    // drag.
    EXPECT_FALSE(fs::exists(game.world.data.path / SettingsManager::FileName)) << "not written while dragging";
    game.Frames(1);
    EXPECT_EQ(Text("soundValue"), "25%");
    input.PointerUp(centre + engine::Vec2{-half * 0.5f, 30});
    EXPECT_NEAR(Saved()["soundVolume"].get<double>(), 0.25, 0.01);
}

// What the last run saved is what this one starts with.
class SettingsWindowRestartTest : public SettingsWindowTest {
protected:
    SettingsWindowRestartTest()
        : SettingsWindowTest(R"({"musicVolume": 0.3, "soundVolume": 0.6, "mute": true, "fullScreen": true})") {}
};

TEST_F(SettingsWindowRestartTest, StartsWithWhatTheLastRunSaved) {
    const auto* bgm = KestinCommon::AudioManager::Bgm();
    ASSERT_NE(bgm, nullptr);
    EXPECT_FLOAT_EQ(bgm->Level(), 0) << "muted from the first frame";
    EXPECT_TRUE(game.world.engine->FullScreen());
    OpenFromTheMenu();
    EXPECT_EQ(Text("musicValue"), "30%");
    EXPECT_EQ(Text("soundValue"), "60%");
    EXPECT_TRUE(Checked("btn_mute"));
    EXPECT_TRUE(Checked("btn_fullScreen"));
}

class SettingsWindowCorruptTest : public SettingsWindowTest {
protected:
    // The text breaks off after a complete music volume, so the test below also shows that no part
    // of a broken file is taken over: the volume reads 100%, not 30%.
    SettingsWindowCorruptTest() : SettingsWindowTest("{\"musicVolume\": 0.3, \"mute\": ") {}
};

TEST_F(SettingsWindowCorruptTest, ABrokenFileIsKeptAsideAndTheGameStartsWithDefaults) {
    EXPECT_EQ(Current(), PlayerSettings{});
    int kept = 0;
    // rfind with start 0 matches only at the beginning of the name, whatever follows the prefix.
    for (const auto& entry : fs::directory_iterator(game.world.data.path))
        if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(fs::exists(game.world.data.path / SettingsManager::FileName));
    OpenFromTheMenu();
    EXPECT_EQ(Text("musicValue"), "100%");
    EXPECT_FALSE(Checked("btn_mute"));
}

} // namespace
