/*
 * Fills the given registry with the game's component types, two directly and the others through
 * their modules' own functions.
 */
#include "game/core/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/cashout/CashoutComponents.h"
#include "game/common/runtime/CommonComponents.h"
#include "game/common/runtime/TimerManager.h"
#include "game/core/GameManager.h"
#include "game/rewards/RewardComponents.h"
#include "game/tree/MainScreenComponents.h"
#include "game/tree/TreeComponents.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UILayerRoot.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    // The string is the name templates refer to, separate from the C++ type: the entry below omits
    // its namespace. Changing a string breaks the templates that use it.
    registry.Register<GameManager>("GameManager");
    registry.Register<KestinCommon::TimerManager>("TimerManager");
    KestinCommon::RegisterCommonComponents(registry);
    RegisterUILayerRootComponents(registry);
    RegisterTipWindow(registry);
    RegisterCountdownAndTabComponents(registry);
    RegisterTreeComponents(registry);
    RegisterMainScreenComponents(registry);
    RegisterRewardComponents(registry);
    RegisterCashoutComponents(registry);
}
