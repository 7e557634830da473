/*
 * Ties component types to the text names under which they are registered.
 */
#include "game/tree/MainScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/tree/DesktopKeys.h"
#include "game/tree/FeedTimerUI.h"
#include "game/tree/GMWindow.h"
#include "game/tree/LoadingWindow.h"
#include "game/tree/MainUIWindow.h"
#include "game/tree/MenuWindow.h"
#include "game/tree/MoneyWindow.h"
#include "game/tree/SettingsWindow.h"
#include "game/tree/WindowOpenButton.h"
#include "game/ui/QuitWindow.h"

// The names are written out and do not follow the class names, so renaming a class leaves its key
// alone, while changing a key breaks templates that use the old one. Call this before loading
// templates that name these types.
void RegisterMainScreenComponents(engine::ComponentRegistry& registry) {
    registry.Register<MainUIWindow>("MainUIWindow");
    registry.Register<FeedTimerUI>("FeedTimerUI");
    registry.Register<MoneyWindow>("MoneyWindow");
    registry.Register<LoadingWindow>("LoadingWindow");
    registry.Register<MenuWindow>("MenuWindow");
    registry.Register<GMWindow>("GMWindow");
    registry.Register<WindowOpenButton>("WindowOpenButton");
    registry.Register<SettingsWindow>("SettingsWindow");
    registry.Register<QuitWindow>("QuitWindow");
    registry.Register<DesktopKeys>("DesktopKeys");
}
