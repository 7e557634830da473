/*
 * Opens the menu window through a routine, presses its copy button, and checks that the configured
 * video link is on the clipboard, that a tip is shown and that the window has closed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MainScreenWorld.h"
#include "engine/platform/Clipboard.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/GameSettings.h"
#include "game/tree/screen/MenuWindow.h"
#include "game/ui/TipWindow.h"

namespace maintest {
namespace {

using MenuWindowTest = MainScreenWorld;

TEST_F(MenuWindowTest, CopiesTheVideoLinkTellsThePlayerAndCloses) {
    engine::SetClipboardText("");
    std::optional<engine::Handle<MenuWindow>> menu;
    // The result goes out through a reference parameter, kept in the coroutine's own frame; menu
    // must outlive the routine.
    auto open = [](std::optional<engine::Handle<MenuWindow>>& out) -> engine::Task<void> {
        out = co_await UIManager::Instance().OpenWindowReturnWin<MenuWindow>(false, false);
    };
    game.world.engine->StartRoutine(open(menu));
    game.Seconds(0.5);
    ASSERT_TRUE(menu && *menu);

    game.Click("MenuWindow//btn_copy");
    const std::string link = GameSettings::Current().menuVideoLink;
    EXPECT_FALSE(link.empty());
    EXPECT_EQ(engine::GetClipboardText(), link);
    ASSERT_TRUE(TipWindow::Instance);
    EXPECT_EQ(TipWindow::Instance->txt_msg->GetText(), ConfigExtension::ToMsg(9));
    game.Frames(2);
    EXPECT_FALSE(WindowOpen("MenuWindow"));
    // Without its first letter, the word matches both capitalised and lower-case messages.
    EXPECT_FALSE(game.world.Logged("lipboard", engine::LogKind::Warning));
    EXPECT_FALSE(game.world.Logged("lipboard", engine::LogKind::Error));
}

} // namespace
} // namespace maintest
