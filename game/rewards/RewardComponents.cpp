/*
 * Binds the reward windows and their moving parts to string names in the component registry, so
 * that templates can refer to them by name.
 */
#include "game/rewards/RewardComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/rewards/AdNoticeWindow.h"
#include "game/rewards/DailyCheckWindow.h"
#include "game/rewards/LuckDarwWindow.h"
#include "game/rewards/LuckyRotaryTableWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/rewards/ProcessAdNoticeWindow.h"
#include "game/rewards/RankWindow.h"
#include "game/rewards/Rotarytable.h"
#include "game/rewards/RoundLight.h"
#include "game/rewards/TaskWindow.h"

// Each string is a key of its own: renaming a class does not change it, and changing the string
// breaks the match with templates that use the old one.
void RegisterRewardComponents(engine::ComponentRegistry& registry) {
    registry.Register<PrizeWindow>("PrizeWindow");
    registry.Register<AdNoticeWindow>("AdNoticeWindow");
    registry.Register<ProcessAdNoticeWindow>("ProcessAdNoticeWindow");
    registry.Register<DailyCheckWindow>("DailyCheckWindow");
    registry.Register<TaskWindow>("TaskWindow");
    registry.Register<RankWindow>("RankWindow");
    registry.Register<LuckDarwWindow>("LuckDarwWindow");
    registry.Register<RoundLight>("RoundLight");
    registry.Register<LuckyRotaryTableWindow>("LuckyRotaryTableWindow");
    registry.Register<Rotarytable>("Rotarytable");
}
