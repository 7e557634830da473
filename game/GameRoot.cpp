/*
 * Makes the game's component types known to the registry and runs the start-up of the root
 * component. Awake brings the managers up one after another, and the order of its calls is the
 * order they become ready in. Start then launches FirstFrame as a routine, which waits for the
 * music, sets up the tree and hands over to the loading window.
 */
#include "game/GameRoot.h"

#include <memory>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UILayer.h"
#include "game/ads/SDKManager.h"
#include "game/cashout/CashoutComponents.h"
#include "game/cashout/FeedbackOutbox.h"
#include "game/common/runtime/AudioManager.h"
#include "game/common/runtime/CommonComponents.h"
#include "game/common/runtime/ResourceManager.h"
#include "game/common/runtime/TimerManager.h"
#include "game/core/GameAudioLoader.h"
#include "game/core/PlayerMananger.h"
#include "game/core/SettingsManager.h"
#include "game/core/config/ConfigManager.h"
#include "game/rewards/RewardComponents.h"
#include "game/tree/TreeComponents.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/LoadingWindow.h"
#include "game/tree/screen/MainScreenComponents.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UILayerRoot.h"
#include "game/ui/UIManager.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    // Registered as "GameManager", so a template with that name gets this subclass and its longer
    // start-up.
    registry.Register<GameRoot>("GameManager");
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

// The base binds its own fields first; loadingWindow is added here because FirstFrame needs it.
void GameRoot::Fields(engine::FieldBinder& b) {
    GameManager::Fields(b);
    b("loadingWindow", loadingWindow);
}

void GameRoot::Awake() {
    GameManager::Awake();
    // The advertising facade first, so plug-in messages have a receiver.
    SDKManager::Instance().Init();
    KestinCommon::ResourceManager::Instance().Init();
    ConfigManager::Instance().Init();
    PlayerMananger::Instance().Init();
    // Redemption requests left from an earlier run go out again.
    FeedbackOutbox::Instance().Init();
    UIManager::Instance().Init();
    // guideHandRoot may be unset; the guide manager then gets a null layer and the start-up goes
    // on.
    engine::SceneObject* guideRoot = guideHandRoot.Get();
    GuideManager::Instance().Init(guideRoot ? guideRoot->GetComponent<engine::UILayer>() : nullptr);
    KestinCommon::AudioManager::Init(std::make_shared<GameAudioLoader>());
    // The player's volumes, mute and full screen, over the channels just made.
    SettingsManager::Instance().Init();
}

void GameRoot::Start() { StartRoutine(FirstFrame()); }

// A coroutine, so the wait for the music does not block Start. The tree is set up before the
// loading window begins, as that window leads to the main screen.
engine::Task<void> GameRoot::FirstFrame() {
    // Music first; a missing or broken "bg" leaves the game silent, not stuck.
    co_await KestinCommon::AudioManager::PlayBgm("bg");
    TreeMananger::Instance().Init();
    if (LoadingWindow* loading = loadingWindow.Get()) loading->Begin();
    else engine::Log::Error("GameManager: no loading window is set, so the main screen never opens");
}
