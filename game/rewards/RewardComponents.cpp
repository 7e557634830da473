#include "game/rewards/RewardComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/rewards/AdNoticeWindow.h"
#include "game/rewards/PrizeWindow.h"
#include "game/rewards/ProcessAdNoticeWindow.h"

void RegisterRewardComponents(engine::ComponentRegistry& registry) {
    registry.Register<PrizeWindow>("PrizeWindow");
    registry.Register<AdNoticeWindow>("AdNoticeWindow");
    registry.Register<ProcessAdNoticeWindow>("ProcessAdNoticeWindow");
}
