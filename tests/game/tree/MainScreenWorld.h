#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace maintest {

// The booted game with the main screen open, and a tree tuning of the test's
// own that the boosts read.
class MainScreenWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Boot());
        main = dynamic_cast<MainUIWindow*>(UIManager::Instance().FindWindow("MainUIWindow"));
        ASSERT_TRUE(main);
        config = ConfigManager::gameConfig();
        TreeMananger::Instance().gameConfig = &config;
    }
    void TearDown() override { TreeMananger::Instance().gameConfig = nullptr; }

    // No check-in or tutorial step in the way of the open switch.
    void OpenSwitchOnQuietly() {
        PlayerMananger::Instance().dailyCheckModule.CheckToday();
        game.Player().guideState = GuideState::complete;
        game.Root().NoticeChangeOpen(true);
        game.Frames(1);
    }

    // One energy a tap at level 1, not feeding.
    double Exp() { return game.Player().exp; }
    bool Raining() const { return TreeMananger::Instance().raining; }
    bool Feeding() const { return TreeMananger::Instance().feeding; }

    // Frames until the rain has begun (its sound loads first).
    void UntilRaining() {
        for (int i = 0; i < 10 && !Raining(); ++i) game.Frames(1);
        ASSERT_TRUE(Raining());
    }

    bool WindowOpen(const std::string& name) { return UIManager::Instance().FindWindow(name) != nullptr; }
    // An open attempt of a window that is not built yet ends in the manager's load failure.
    bool OpenAttempted(const std::string& name) {
        return WindowOpen(name) || game.world.Logged(name + " 加载失败", engine::LogKind::Error);
    }

    testsupport::GameWorld game;
    MainUIWindow* main = nullptr;
    GameConfig config;
};

} // namespace maintest
