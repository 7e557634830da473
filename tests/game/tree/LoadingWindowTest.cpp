/*
 * Follows the loading bar from empty to the opened main screen by counting frames. SetUp runs
 * frames until the bar has started to fill, so the tests' counts begin there and not at the boot.
 * The last test builds a root in a bare world that has no loading window and expects an error in
 * the log while frames go on.
 */
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameRoot.h"
#include "game/core/GameManager.h"
#include "game/tree/screen/LoadingWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"
#include "support/TestWorld.h"

namespace {

constexpr const char* loadingPath = "UIRoot/StaticUI/LoadingWindow";

class LoadingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        loading = game.Get<LoadingWindow>(loadingPath);
        ASSERT_TRUE(loading);
        // The root's first frame starts the music, then the bar.
        for (int i = 0; i < 30 && !loading->IsFilling(); ++i) game.Frames(1);
        // The wait above gives up after 30 frames, so a bar that never starts fails here instead
        // of hanging.
        ASSERT_TRUE(loading->IsFilling());
    }

    float Fill() const { return loading->image->FillAmount(); }
    std::string Percent() const { return loading->text->GetText(); }
    bool MainScreenOpen() const { return UIManager::Instance().FindWindow("MainUIWindow") != nullptr; }

    testsupport::GameWorld game;
    LoadingWindow* loading = nullptr;
};

TEST_F(LoadingWindowTest, FillsInTwoAndAHalfSecondsThenOpensTheMainScreen) {
    EXPECT_LE(Fill(), 0.01f);
    EXPECT_EQ(Percent(), "0%");
    // 75 frames at 60 a second are 1.25 seconds, half of the 2.5 the bar takes.
    game.Frames(75);
    EXPECT_EQ(Percent(), "50%");

    // Starts at 75 for the frames already run, so the total can be held against 150. The limit of
    // 300 ends the loop if the bar never fills.
    int frames = 75;
    while (loading->IsFilling() && frames < 300) {
        game.Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 150, 1);
    EXPECT_EQ(Fill(), 1.0f);
    EXPECT_EQ(Percent(), "100%");
    EXPECT_FALSE(loading->GetGameObject()->ActiveSelf()) << "hidden, not destroyed";
    game.Frames(2); // the template loads through the address catalogue
    ASSERT_TRUE(MainScreenOpen());
    EXPECT_EQ(UIManager::Instance().WindowCount(), 1);
}

TEST_F(LoadingWindowTest, OneLongFrameFillsTheBarAtOnce) {
    // One step of 3 seconds is longer than the whole 2.5 second fill, so the bar must stop at
    // exactly 1 and not run past it.
    game.Frames(1, 3.0);
    EXPECT_FALSE(loading->IsFilling());
    EXPECT_EQ(Fill(), 1.0f);
    EXPECT_EQ(Percent(), "100%");
    EXPECT_FALSE(loading->GetGameObject()->ActiveSelf());
    game.Frames(2);
    EXPECT_TRUE(MainScreenOpen());
}

TEST(LoadingWindowMissingTest, RootWithoutALoadingWindowLogsAndKeepsRunning) {
    testsupport::TestWorld world;
    world.engine->GetScene().CreateObject("GameManager")->AddComponent<GameRoot>();
    world.Frames(10);
    EXPECT_TRUE(world.Logged("no loading window", engine::LogKind::Error));
    EXPECT_EQ(UIManager::Instance().WindowCount(), 0);
}

} // namespace
