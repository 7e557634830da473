#include "game/core/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UILayerRoot.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    registry.Register<GameManager>("GameManager");
    RegisterUILayerRootComponents(registry);
    RegisterTipWindow(registry);
    RegisterCountdownAndTabComponents(registry);
}
