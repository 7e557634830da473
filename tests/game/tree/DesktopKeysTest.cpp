/*
 * Sends keys to a booted game and checks which window, panel or question answers them. Escape
 * works from the top down: it closes one thing a press, and on the bare main screen it raises the
 * quit question, where Enter quits and another Escape goes back to the game. A running luck game
 * and a lit tutorial step refuse it. The fixture's tests post keys as input events and let frames
 * handle them, while the tutorial test calls the input router directly to read its answer.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/KeyShortcut.h"
#include "engine/ui/UISystem.h"
#include "game/core/PlayerMananger.h"
#include "game/core/SettingsManager.h"
#include "game/rewards/LuckDarwWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/rewards/RoundLight.h"
#include "game/tree/screen/DesktopKeys.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/QuitWindow.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

using engine::Key;

// The booted game of a returning player: the tutorial done, today's
// check-in taken, the open switch on. Keys go in as the window sends them.
class DesktopKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.BootToPlainMainScreen()); }
    // Handled in the next frame's input step, then the window's open or
    // close animation is let run.
    void Press(Key key, double settle = 0.5) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Key;
        e.key = key;
        engine::UISystem::Of(*game.world.engine).Input().Post(e);
        game.Frames(1);
        game.Seconds(settle);
    }
    void Open(const std::string& name) {
        // The name is passed as a parameter and not captured, because parameters are copied into
        // the coroutine's own frame. A capture would live in the temporary lambda, which is gone
        // by the time the routine resumes after its first wait.
        game.world.engine->StartRoutine([](std::string n) -> engine::Task<void> {
            co_await UIManager::Instance().OpenWindowReturnWin(std::move(n), false, false);
        }(name));
        game.Seconds(0.5);
        ASSERT_TRUE(Top(name)) << name << " did not open";
    }
    // The window must be last in the list and Active as well, so one in any other status does not
    // count as the top. The empty check has to stay first, since back() on an empty vector is
    // undefined.
    static bool Top(const std::string& name) {
        auto windows = UIManager::Instance().Windows();
        return !windows.empty() && windows.back()->WinName() == name &&
               windows.back()->winStatus == WindowStatus::Active;
    }
    // Before a quit window exists the answer is simply no.
    static bool Asking() { return QuitWindow::Instance && QuitWindow::Instance->IsShown(); }

    testsupport::GameWorld game;
};

TEST_F(DesktopKeysTest, EscapeClosesTheTopWindowThenAsksAndEnterQuitsWithTheRecordSaved) {
    Open("TaskWindow");
    Open("MenuWindow");
    Press(Key::Escape);
    EXPECT_TRUE(Top("TaskWindow")) << "one window a press, the top one first";
    Press(Key::Escape);
    EXPECT_TRUE(Top("MainUIWindow"));
    // The press that closed the last window must not raise the question as well.
    EXPECT_FALSE(Asking());

    Press(Key::Escape);
    EXPECT_TRUE(Asking()) << "on the bare main screen Escape asks";
    EXPECT_TRUE(game.Active("QuitWindow//btn_quit"));
    Press(Key::Escape);
    EXPECT_FALSE(Asking()) << "and a second Escape keeps playing";
    EXPECT_FALSE(game.world.engine->QuitRequested());

    // Set straight in memory, so the file can hold this amount only if quitting writes the record.
    game.Player().money = 123.45; // changed in memory, not yet saved
    Press(Key::Escape);
    // No settling time: the quit request is read right after the one frame that handles the key.
    Press(Key::Enter, 0);
    EXPECT_TRUE(game.world.engine->QuitRequested());
    auto saved = nlohmann::json::parse(game.world.data.Read("PlayerData.json"));
    EXPECT_EQ(saved["money"], 123.45) << "saved before the run ends";
}

TEST_F(DesktopKeysTest, PanelsInsideAScreenCloseBeforeTheQuestionComes) {
    game.Click("MainUIWindow//btn_rain");
    ASSERT_TRUE(game.Active("MainUIWindow//rainPanel"));
    Press(Key::Escape);
    EXPECT_FALSE(game.Active("MainUIWindow//rainPanel"));
    EXPECT_FALSE(Asking());

    // A prize: Escape is its "No, thanks", once that has come up.
    PrizeWindow::ins->ShowMoney(
        2, [](double) {}, false);
    game.Frames(2);
    // With no settling time the prize is checked after one frame, before its dismiss button has
    // come up. Two seconds later the same key closes it.
    Press(Key::Escape, 0);
    EXPECT_TRUE(game.Active("PrizeWindow")) << "its dismiss button is not there yet";
    game.Seconds(2);
    Press(Key::Escape);
    EXPECT_FALSE(PrizeWindow::ins->IsShowing());
    EXPECT_FALSE(Asking());
}

TEST_F(DesktopKeysTest, ALuckGameThatIsRunningRefusesEscapeAsItRefusesItsCloseButton) {
    UIManager::Instance().OpenWindow<LuckDarwWindow>({}, false, true);
    game.Seconds(0.5);
    auto* draw = UIManager::Instance().FindWindow<LuckDarwWindow>();
    ASSERT_TRUE(draw);
    game.Click("LuckDarwWindow//btn_play");
    game.Reward();
    // Makes sure the draw is really running, since the Escape below has to be refused for that
    // reason.
    ASSERT_TRUE(draw->roundLight->Busy());
    Press(Key::Escape);
    EXPECT_TRUE(Top("LuckDarwWindow"));
    // Stops after 900 frames, 15 seconds at 60 frames a second, so that a draw which never ends
    // cannot hang the test.
    for (int i = 0; i < 900 && draw->roundLight->Busy(); ++i) game.Frames(1);
    // Its prize comes first; then the draw closes like any window.
    Press(Key::Escape, 2);
    // Makes sure the prize is gone whichever way the Escape above was answered, so that the next
    // Escape reaches the draw window.
    PrizeWindow::ins->Hide();
    game.Seconds(1);
    Press(Key::Escape);
    EXPECT_TRUE(Top("MainUIWindow"));
}

TEST_F(DesktopKeysTest, MAndF11ToggleAndSOpensTheSettingsWhenTheyCanBeAnswered) {
    Press(Key::M, 0);
    EXPECT_TRUE(SettingsManager::Instance().Current().mute);
    Press(Key::F11, 0);
    EXPECT_TRUE(game.world.engine->FullScreen());
    Press(Key::M, 0);
    Press(Key::F11, 0);
    EXPECT_FALSE(SettingsManager::Instance().Current().mute);
    EXPECT_FALSE(game.world.engine->FullScreen());
    // Read after the second M, so the file must hold the value as switched back, not the one from
    // the first press.
    EXPECT_EQ(nlohmann::json::parse(game.world.data.Read("settings.json"))["mute"], false);

    Press(Key::Escape);
    ASSERT_TRUE(Asking());
    Press(DesktopKeys::SettingsKey);
    EXPECT_FALSE(UIManager::Instance().FindWindow("SettingsWindow")) << "not behind the question";
    // Takes the question away, after which the same settings key has to work.
    Press(Key::Escape);
    Press(DesktopKeys::SettingsKey);
    EXPECT_TRUE(Top("SettingsWindow"));
    Press(DesktopKeys::SettingsKey);
    // The two are the main screen and the settings window.
    EXPECT_EQ(UIManager::Instance().WindowCount(), 2) << "pressed again, it stays the one window";
    Press(Key::Escape);
    EXPECT_TRUE(Top("MainUIWindow"));
}

// A new player meets the check-in with the tutorial's light on its button:
// the mask covers the close button, so Escape does nothing, and no window
// opens behind the light.
TEST(DesktopKeysTutorial, TheLitStepRefusesEscapeAndTheSettingsKey) {
    // Uses a plain Boot and not the fixture, whose boot leaves the tutorial done. Turning the open
    // switch on is what brings up the check-in here.
    testsupport::GameWorld game;
    ASSERT_TRUE(game.Boot());
    game.Root().NoticeChangeOpen(true);
    game.Seconds(1.5);
    ASSERT_TRUE(GuideManager::guiding);
    ASSERT_TRUE(UIManager::Instance().FindWindow("DailyCheckWindow"));
    engine::InputRouter& input = engine::UISystem::Of(*game.world.engine).Input();
    // Calls the router itself because its result tells a refused key apart, which the windows on
    // screen alone would not show.
    EXPECT_EQ(input.PressShortcut(Key::Escape), engine::InputRouter::ShortcutResult::Refused);
    input.KeyPress(DesktopKeys::SettingsKey);
    game.Seconds(0.5);
    EXPECT_TRUE(UIManager::Instance().FindWindow("DailyCheckWindow"));
    EXPECT_FALSE(UIManager::Instance().FindWindow("SettingsWindow"));
    EXPECT_FALSE(QuitWindow::Instance->IsShown());
}

} // namespace
