#include <gtest/gtest.h>

#include <SDL.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowRunner.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/InputRouter.h"
#include "game/core/PlayerMananger.h"
#include "game/core/SettingsManager.h"
#include "game/core/record/GuideState.h"
#include "game/ui/QuitWindow.h"
#include "support/GameWorld.h"
#include "support/SystemLibraryLeaks.h"

namespace {

SDL_Window* GameWindow() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Zavrel") return w;
    return nullptr;
}

// The main loop played with the mouse in the real window: ten clicks on the
// tree, as the window system reports them, give ten energy and fill a stage
// of the bar, whose offer comes up in the prize window. Runs only where a
// display is present (scripts/test.sh provides a virtual one).
TEST(WindowPlay, MouseClicksOnTheTreeGiveEnergyAndBringUpAnOffer) {
    zavrel::Options options;
    if (!zavrel::WantsWindow(options)) GTEST_SKIP() << "no display";
    testsupport::GameWorld game;
    ASSERT_TRUE(game.Boot());
    // No check-in or tutorial step in the way of the offer.
    PlayerMananger::Instance().dailyCheckModule.CheckToday();
    game.Player().guideState = GuideState::complete;
    game.Root().NoticeChangeOpen(true);

    engine::Engine& engine = *game.world.engine;
    int clicks = 0;
    int framesAfter = 0;
    double lastClick = -1;
    engine::Connection player = engine.AddPhaseHandler(engine::FramePhase::Tweens, [&] {
        double now = engine.TimeData().time;
        // Apart by more than the tree's 0.1 s tap lock even at the longest
        // step (0.1 s): the lock lifts in an update, after that frame's input.
        if (clicks >= 10 || now - lastClick < 0.25) return;
        SDL_Window* window = GameWindow();
        engine::SceneObject* tree = game.Find("MainUIWindow//btn_Click");
        if (!window || !tree) return;
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        engine::Vec2 at =
            engine::CanvasViewport{{static_cast<float>(width), static_cast<float>(height)}}.CanvasToScreen(
                engine::InputRouter::CentreOf(tree));
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(at.y);
            SDL_PushEvent(&e);
        }
        ++clicks;
        lastClick = now;
    });
    zavrel::WindowRunResult result;
    {
        testsupport::IgnoreSystemLibraryLeaks systemLibraries;
        result = zavrel::RunInWindow(engine, options, [&] {
            return (clicks >= 10 && ++framesAfter > 30) || engine.TimeData().frameCount > 20000;
        });
    }

    EXPECT_EQ(result, zavrel::WindowRunResult::Finished);
    EXPECT_EQ(game.Player().exp, 10) << "every click reached the tree";
    EXPECT_EQ(game.Player().processNum, 10);
    EXPECT_TRUE(game.Active("PrizeWindow")) << "the tenth tap's offer is up";
    EXPECT_EQ(game.TextOf("MainUIWindow//txt_currexp"), "Energy.10");
}

// The keys as the window system reports them: Escape on the bare main
// screen asks whether to quit and a second one answers "keep playing"; M
// mutes; F11 fills the screen, and the window follows.
TEST(WindowPlay, KeysFromTheWindowAskToQuitMuteAndFillTheScreen) {
    zavrel::Options options;
    if (!zavrel::WantsWindow(options)) GTEST_SKIP() << "no display";
    testsupport::GameWorld game;
    ASSERT_TRUE(game.Boot());
    PlayerMananger::Instance().dailyCheckModule.CheckToday();
    game.Player().guideState = GuideState::complete;
    game.Root().NoticeChangeOpen(true);

    engine::Engine& engine = *game.world.engine;
    struct Step {
        SDL_Keycode key;
        bool asking; // the question is up after the key
    };
    const Step steps[] = {{SDLK_ESCAPE, true}, {SDLK_ESCAPE, false}, {SDLK_m, false}, {SDLK_F11, false}};
    std::size_t next = 0;
    int wait = 20;
    bool windowFull = false;
    std::vector<bool> asked;
    engine::Connection player = engine.AddPhaseHandler(engine::FramePhase::Tweens, [&] {
        if (--wait > 0) return;
        if (next > 0) asked.push_back(QuitWindow::Instance && QuitWindow::Instance->IsShown());
        if (next == std::size(steps)) {
            if (SDL_Window* window = GameWindow())
                windowFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
            ++next;
            return;
        }
        if (next > std::size(steps)) return;
        SDL_Window* window = GameWindow();
        if (!window) return;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.keysym.sym = steps[next].key;
        SDL_PushEvent(&e);
        ++next;
        wait = 20;
    });
    zavrel::WindowRunResult result;
    {
        testsupport::IgnoreSystemLibraryLeaks systemLibraries;
        result = zavrel::RunInWindow(engine, options,
                                     [&] { return next > std::size(steps) || engine.TimeData().frameCount > 20000; });
    }

    EXPECT_EQ(result, zavrel::WindowRunResult::Finished);
    ASSERT_EQ(asked.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(asked[i], steps[i].asking) << "after key " << i;
    EXPECT_TRUE(SettingsManager::Instance().Current().mute);
    EXPECT_TRUE(SettingsManager::Instance().Current().fullScreen);
    EXPECT_TRUE(engine.FullScreen());
    EXPECT_TRUE(windowFull) << "the window was asked to fill the screen";
    EXPECT_FALSE(engine.QuitRequested());
}

// A hidden window draws nothing and wakes only now and then, yet the game
// goes on: its time keeps running, and once shown again it draws at its
// usual pace. Frames are counted against game time, so a slow machine only
// lowers the count.
TEST(WindowPlay, AHiddenWindowWaitsInsteadOfDrawingAndTheGameGoesOn) {
    zavrel::Options options;
    if (!zavrel::WantsWindow(options)) GTEST_SKIP() << "no display";
    testsupport::GameWorld game;
    ASSERT_TRUE(game.Boot());
    engine::Engine& engine = *game.world.engine;

    constexpr double hiddenSeconds = 1.5;
    int frame = 0;
    double hiddenAt = -1, shownAt = -1;
    int hiddenFrames = 0, framesAfter = 0;
    engine::Connection player = engine.AddPhaseHandler(engine::FramePhase::Tweens, [&] {
        const double now = engine.TimeData().time;
        SDL_Window* window = GameWindow();
        if (!window) return;
        if (++frame == 20) {
            SDL_HideWindow(window);
            hiddenAt = now;
        } else if (hiddenAt >= 0 && shownAt < 0) {
            ++hiddenFrames;
            if (now - hiddenAt >= hiddenSeconds) {
                SDL_ShowWindow(window);
                shownAt = now;
            }
        } else if (shownAt >= 0) {
            ++framesAfter;
        }
    });
    zavrel::WindowRunResult result;
    {
        [[maybe_unused]] testsupport::IgnoreSystemLibraryLeaks systemLibraries;
        result = zavrel::RunInWindow(engine, options,
                                     [&] { return framesAfter >= 30 || engine.TimeData().frameCount > 20000; });
    }

    EXPECT_EQ(result, zavrel::WindowRunResult::Finished);
    ASSERT_GE(shownAt, 0) << "the game time ran on while the window was hidden";
    // Drawing at 60 a second would be 90 frames; waking every 0.1 s is 15, a
    // few more for the window system's own events.
    EXPECT_LT(hiddenFrames, 40);
    EXPECT_GE(framesAfter, 30) << "drawing again once shown";
}

} // namespace
