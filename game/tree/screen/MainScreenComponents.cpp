/*
 * Gives the main screen's windows and helper components their string keys in the caller's
 * registry, apart from the tree scene's own list in RegisterTreeComponents.
 */
#include "game/tree/screen/MainScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/tree/GMWindow.h"
#include "game/tree/WindowOpenButton.h"
#include "game/tree/screen/DesktopKeys.h"
#include "game/tree/screen/FeedTimerUI.h"
#include "game/tree/screen/LoadingWindow.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/tree/screen/MenuWindow.h"
#include "game/tree/screen/MoneyWindow.h"
#include "game/tree/screen/SettingsWindow.h"
#include "game/tree/screen/Zavrel.h"
#include "game/ui/QuitWindow.h"

void RegisterMainScreenComponents(engine::ComponentRegistry& registry) {
    registry.Register<Zavrel>("Zavrel");
    registry.Register<MainUIWindow>("MainUIWindow");
    registry.Register<FeedTimerUI>("FeedTimerUI");
    registry.Register<MoneyWindow>("MoneyWindow");
    registry.Register<LoadingWindow>("LoadingWindow");
    // This MenuWindow is the class from game/tree/screen, the one that also handles SettingsClick.
    registry.Register<MenuWindow>("MenuWindow");
    // Registered whatever the settings say; MainUIWindow::GMClick checks the debugWindow switch
    // before opening it.
    registry.Register<GMWindow>("GMWindow");
    registry.Register<WindowOpenButton>("WindowOpenButton");
    registry.Register<SettingsWindow>("SettingsWindow");
    registry.Register<QuitWindow>("QuitWindow");
    registry.Register<DesktopKeys>("DesktopKeys");
}
