/*
 * Draws the task slots and the big award, and turns taps into collects. The constructor ties scene
 * messages to the click and close methods, OnAwake gathers the item nodes, and OnStart fills them.
 * The task module decides what can be collected and pays it; the window asks it, starts the coins
 * and then runs UpdateUI to read the record again. An item's position in itemList is also its slot
 * index in the record, so the order of the child nodes matters.
 */
#include "game/rewards/TaskWindow.h"

#include <exception>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "game/ads/BannerADPosition.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"
#include "game/tree/EffectsManager.h"
#include "game/ui/TimeCounter.h"
#include "game/ui/UINodes.h"

namespace {

constexpr float flyMoneyTime = 0.7f;
constexpr int progressTextId = 1;

// The award is already in the record; the coins' arrival saves it and tells
// the money displays. Nothing here reaches the window, which may be gone.
void CoinsArrived() {
    if (GameManager* gm = GameManager::Instance) {
        gm->NoticeUpdate();
    } else {
        PlayerMananger::Instance().Save();
    }
}

// The start position is handed over by value, so the node need not outlive the flight. Without an
// effects manager or a node, the arrival step runs at once.
void FlyCoinsFrom(engine::SceneObject* from) {
    if (EffectsManager::Instance && from) {
        EffectsManager::Instance->PlayFlyMoney(from->GetTransform().Position(), CoinsArrived, flyMoneyTime);
    } else {
        CoinsArrived();
    }
}

std::string ProgressText(int progress, int target) {
    const std::string format = ConfigExtension::ToMsg(progressTextId);
    // An empty message gives an empty label; only a message that fails to format falls back to the
    // plain "2/5" form below.
    if (format.empty()) return {};
    try {
        return KestinCommon::NumberUtils::FormatComposite(format, {progress, target});
    } catch (const std::exception& e) {
        engine::Log::Error("TaskWindow: text " + std::to_string(progressTextId) +
                           " is not a usable format: " + e.what());
        return std::to_string(progress) + "/" + std::to_string(target);
    }
}

} // namespace

TaskWindow::TaskWindow() {
    RegisterMessage("ClickBtnCollect", [this](const std::string& argument) {
        // An argument that yields no index ends here, so ClickBtnCollect runs only with a parsed
        // number. Its range is checked later, by the module.
        if (auto index = UINodes::IndexArgument(argument, "TaskWindow.ClickBtnCollect", "a slot index"))
            ClickBtnCollect(*index);
    });
    RegisterMessage("ClickBigItem", [this](const std::string&) { ClickBigItem(); });
    RegisterMessage("CloseWindow", [this](const std::string&) { FinishWindow(); });
}

void TaskWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("itemListParent", itemListParent);
    b("bigItem", bigItem);
}

void TaskWindow::OnAwake() {
    WindowBase::OnAwake();
    // Cleared first so that the list holds just the present children, in their scene order, from
    // index 0.
    itemList.clear();
    if (engine::SceneObject* parent = itemListParent.Get()) {
        for (const auto& child : parent->Children()) itemList.emplace_back(child.get());
    }
    SDKManager::Instance().ShowBannerAD(QuillonNS::BannerADPosition::bottomCenter);
}

void TaskWindow::OnStart() {
    WindowBase::OnStart();
    UpdateUI();
}

void TaskWindow::FinishWindow() {
    // Takes down the banner that OnAwake put up; the CloseWindow message comes through here too.
    SDKManager::Instance().CloseBannerAD();
    WindowBase::FinishWindow();
}

float TaskWindow::Fill(int progress, int target) {
    if (target <= 0) return 0;
    // Divided as doubles because integer division would give 0 for every unfinished task: 2 of 5
    // has to come out as 0.4. Nothing is clamped here, so a progress above the target gives a fill
    // above 1.
    return static_cast<float>(static_cast<double>(progress) / static_cast<double>(target));
}

void TaskWindow::UpdateUI() {
    const PlayerData& data = PlayerMananger::Instance().playerData();
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        engine::SceneObject* item = itemList[i].Get();
        // The scene may hold more items than the record has slots; the extra ones keep their look,
        // as does an item whose node is gone.
        if (!item || i >= data.taskIdList.size() || i >= data.taskProcess.size()) continue;
        const TaskConfig::Task* task = ConfigExtension::ToTask(data.taskIdList[i]);
        // An id that names no task leaves its item as it was.
        if (!task) continue;
        const int progress = data.taskProcess[i];
        UINodes::SetTextAt(item, "Image/Text", KestinCommon::NumberUtils::ToDollar(task->awardsNum));
        UINodes::SetTextAt(item, "Text", ProgressText(progress, task->target));
        UINodes::SetFillAt(item, "progress/progress", Fill(progress, task->target));
        // The collect control looks ready only when a collect would pay.
        UINodes::SetActiveAt(item, "btn_collect/gray", !(task->target > 0 && progress >= task->target));
    }
    if (engine::SceneObject* big = bigItem.Get()) {
        const TaskConfig* config = PlayerMananger::Instance().taskModule.Configs();
        // Without a configuration the need counts as 0, which gives an empty bar and keeps the
        // gray cover on.
        const int need = config ? config->needAwardsNum : 0;
        UINodes::SetFillAt(big, "progress/progress", Fill(data.awardsProcess, need));
        UINodes::SetTextAt(big, "Text", std::to_string(data.awardsProcess) + "/" + std::to_string(need));
        // The gray node covers the button until the goal is met: with 10 needed, it is on at 9 and
        // off at 10.
        UINodes::SetActiveAt(big, "btn_collect/gray", !(need > 0 && data.awardsProcess >= need));
    }
}

void TaskWindow::ClickBtnCollect(int index) {
    TaskModule& module = PlayerMananger::Instance().taskModule;
    // This test is what stops an early collect, since Complete itself does not look at the
    // progress.
    if (!module.CanCompleteTask(index)) return;
    // A valid slot may still have no item node, in which case the coins start from the window's
    // own object.
    engine::SceneObject* from = index >= 0 && static_cast<std::size_t>(index) < itemList.size()
                                    ? itemList[static_cast<std::size_t>(index)].Get()
                                    : nullptr;
    FlyCoinsFrom(from ? from : GetGameObject());
    module.Complete(index);
    // Redraws everything, because a collect changes both the slot's task and the big award's bar.
    UpdateUI();
}

void TaskWindow::ClickBigItem() {
    // BigAwardsCallback pays without a test of its own, so the goal is checked before it is
    // called.
    if (PlayerMananger::Instance().taskModule.CanCompleteBigAwardsTask()) BigAwardsCallback();
}

void TaskWindow::BigAwardsCallback() {
    engine::SceneObject* from = bigItem.Get();
    FlyCoinsFrom(from ? from : GetGameObject());
    PlayerMananger::Instance().taskModule.CompleteBigAwards();
    UpdateUI();
}
