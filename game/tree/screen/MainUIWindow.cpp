/*
 * Drives the main screen: clicks and template messages lead to the two boosts or to other windows.
 * A boost goes from the click, through an offer panel when GameManager's isOpen is set, to a
 * rewarded video, and its effect starts in the video's callback. The feeding and raining flags
 * live in TreeMananger, where other code can read them; the feed flag is cleared by FeedTimerUI,
 * the rain flag by the Raining routine here.
 */
#include "game/tree/screen/MainUIWindow.h"

#include "engine/assets/FieldBinder.h"
#include "engine/async/Awaiters.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/core/config/GameSettings.h"
#include "game/tree/ClickProcessUI.h"
#include "game/tree/EffectsManager.h"
#include "game/tree/GMWindow.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/WindowOpenButton.h"
#include "game/tree/screen/FeedTimerUI.h"
#include "game/tree/screen/MoneyWindow.h"
#include "game/tree/screen/Zavrel.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UIManager.h"

namespace {

// Falls back to the config manager while TreeMananger::Init hasn't set its pointer yet.
const GameConfig& Config() {
    const GameConfig* config = TreeMananger::Instance().gameConfig;
    return config ? *config : ConfigManager::gameConfig();
}

void ShowTip(const std::string& msg) {
    if (TipWindow::Instance) TipWindow::Instance->Show(msg, 0, {});
}

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

} // namespace

MainUIWindow::MainUIWindow() {
    // These strings are matched against what templates send, so their spelling must stay as it is.
    RegisterMessage("OnClickFeed", [this](const std::string&) { OnClickFeed(); });
    RegisterMessage("Feed", [this](const std::string&) { Feed(); });
    RegisterMessage("OnRainClick", [this](const std::string&) { OnRainClick(); });
    RegisterMessage("Rain", [this](const std::string&) { Rain(); });
    RegisterMessage("OpenCheckDaliy", [this](const std::string&) { OpenCheckDaliy(); });
    RegisterMessage("OpenTask", [this](const std::string&) { OpenTask(); });
    RegisterMessage("OpenRank", [this](const std::string&) { OpenRank(); });
    RegisterMessage("OpenLuckDarw", [this](const std::string&) { OpenLuckDarw(); });
    RegisterMessage("OpenLuckSpin", [this](const std::string&) { OpenLuckSpin(); });
    RegisterMessage("GMClick", [this](const std::string&) { GMClick(); });
    RegisterMessage("CheckDaily", [this](const std::string&) { CheckDaily(); });
    // The offer panels' close buttons.
    RegisterMessage("CloseRainPanel", [this](const std::string&) { SetActive(rainPanel, false); });
    // The panel handle is read when the message arrives; Fields hasn't bound it yet while the
    // constructor runs.
    RegisterMessage("CloseFeedPanel", [this](const std::string&) { SetActive(feedPanel, false); });
}

void MainUIWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("txt_code", txt_code);
    b("btn_rain", btn_rain);
    b("btn_feed", btn_feed);
    b("rainPanel", rainPanel);
    b("feedPanel", feedPanel);
    b("clickProcessUI", clickProcessUI);
    b("zavrel", zavrel);
    b("feedTimerUI", feedTimerUI);
    b("go_Rain", go_Rain);
    b("isopenGo", isopenGo);
}

void MainUIWindow::OnAwake() {
    WindowBase::OnAwake();
    if (btn_feed) Listen(btn_feed->onClick, [this] { OnClickFeed(); });
    if (btn_rain) Listen(btn_rain->onClick, [this] { OnRainClick(); });
    SetActive(go_Rain, false);
    if (GameManager* gm = GameManager::Instance) {
        // The event reports only later changes, so the present value is applied by hand first. If
        // it is already true, this can open the daily check right away.
        IsOpenAction(gm->isOpen);
        Listen(gm->isOpenAction, [this](bool b) { IsOpenAction(b); });
    }
}

void MainUIWindow::OnStart() {
    WindowBase::OnStart();
    if (MoneyWindow::Ins) MoneyWindow::Ins->Show(true);
    if (ScenceUI::Instance) ScenceUI::Instance->Open();
    if (txt_code) txt_code->SetText(SDKManager::InviteCode);
}

void MainUIWindow::OnClickFeed() {
    // Breaks a run of debug taps, as opening the daily check, the tasks or the rank does.
    gmCount = 0;
    if (GameManager::Instance && GameManager::Instance->isOpen) SetActive(feedPanel, true);
    else Feed();
}

void MainUIWindow::Feed() {
    engine::Handle<MainUIWindow> self(this);
    // The video may end after this window is destroyed, so the callback goes through a handle. A
    // result of "0" means there is nothing to report; any other text is shown to the player as a
    // tip, and the reward comes only through the callback.
    std::string result = SDKManager::Instance().ShowRewardedVideo([self](const std::string&) {
        if (MainUIWindow* win = self.Get()) win->FeedReward();
    });
    if (result != "0") ShowTip(result);
}

void MainUIWindow::OnRainClick() {
    if (GameManager::Instance && GameManager::Instance->isOpen) SetActive(rainPanel, true);
    else Rain();
}

void MainUIWindow::Rain() {
    engine::Handle<MainUIWindow> self(this);
    std::string result = SDKManager::Instance().ShowRewardedVideo([self](const std::string&) {
        if (MainUIWindow* win = self.Get()) win->RainReward();
    });
    if (result != "0") ShowTip(result);
}

void MainUIWindow::FeedReward() {
    SetActive(feedPanel, false);
    // From here AddExp multiplies each tap, until the countdown started below completes. A second
    // reward during the boost restarts that countdown at full length.
    TreeMananger::Instance().feeding = true;
    if (feedTimerUI) feedTimerUI->Show(Config().treeData.feedSec);
}

void MainUIWindow::RainReward() {
    SetActive(rainPanel, false);
    // This is TreeMananger's running counter for offers, not the config value of the same name
    // that sets the number of automatic taps.
    TreeMananger::Instance().rainClickCount = 0;
    StartRoutine(Raining());
}

// Shows the rain for as long as AutoClickProcess runs, then takes everything down again. The flag
// and the visuals wait for the sound to be ready, so they start together. With no automatic taps
// configured the wait ends at once, and so does the rain.
engine::Task<void> MainUIWindow::Raining() {
    KestinCommon::AudioChannel::SourceHandle source = co_await KestinCommon::AudioManager::PlaySound("rain", true);
    TreeMananger::Instance().raining = true;
    SetActive(go_Rain, true);
    float rainSec = Config().treeData.rainSec;
    if (EffectsManager::Instance) EffectsManager::Instance->PlayRain(rainSec);
    if (ScenceUI::Instance) ScenceUI::Instance->RainBow(true);
    co_await AutoClickProcess();
    // A second rain still running loses its flag here too; each stops only its own sound.
    TreeMananger::Instance().raining = false;
    SetActive(go_Rain, false);
    if (ScenceUI::Instance) ScenceUI::Instance->RainBow(false);
    if (engine::AudioSource* s = source.Get()) s->Stop();
}

engine::Task<void> MainUIWindow::AutoClickProcess() {
    const TreeLogicData& tree = Config().treeData;
    int count = tree.rainClickCount;
    // Also keeps the division below away from zero.
    if (count <= 0) co_return;
    // With rainSec 10 and 20 taps the interval is 0.5 seconds. The first tap comes at once and a
    // wait follows the last one, so the whole run takes about rainSec.
    float interval = tree.rainSec / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        // Looked up again for each tap, because the object can disappear during a wait.
        if (Zavrel* z = zavrel.Get()) z->ClickTree();
        co_await engine::WaitForSeconds(interval);
    }
}

void MainUIWindow::OpenCheckDaliy() {
    gmCount = 0;
    WindowOpenButton::OpenNamed("DailyCheckWindow", false);
}

void MainUIWindow::OpenTask() {
    gmCount = 0;
    WindowOpenButton::OpenNamed("TaskWindow", false);
}

void MainUIWindow::OpenRank() {
    gmCount = 0;
    WindowOpenButton::OpenNamed("RankWindow", false);
}

// The two luck windows hide the main screen beneath them; the daily check, task and rank windows
// leave it showing.
void MainUIWindow::OpenLuckDarw() { WindowOpenButton::OpenNamed("LuckDarwWindow", true); }

void MainUIWindow::OpenLuckSpin() { WindowOpenButton::OpenNamed("LuckyRotaryTableWindow", true); }

void MainUIWindow::GMClick() {
    // The debug window mints cash: a build without it opens nothing.
    if (!GameSettings::Current().debugWindow) return;
    ++gmCount;
    // Nine taps do nothing and the tenth opens the window; the reset at the end means another ten
    // are needed to open it again.
    if (gmCount < 10) return;
    UIManager::Instance().OpenWindow<GMWindow>({}, false, false);
    SetActive(feedPanel, false);
    gmCount = 0;
}

// Runs at start-up and on each change of the switch, so turning it on also offers the daily check
// if today's is still open.
void MainUIWindow::IsOpenAction(bool b) {
    for (const auto& go : isopenGo) SetActive(go, b);
    if (b) CheckDaily();
}

void MainUIWindow::CheckDaily() {
    // Once today's check is done this does nothing, so repeated calls are harmless.
    if (!PlayerMananger::Instance().dailyCheckModule.IsCheckedToday())
        WindowOpenButton::OpenNamed("DailyCheckWindow", false);
}
