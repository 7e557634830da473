/*
 * Runs an offer of several steps, where a rewarded video pays the cash of one step. BtnClick notes
 * the step in currIndex and asks for the video; its end goes through ShowVideoAdEnd to
 * CompleteTask, which marks the step, counts it and adds the money. The count in getTaskAwards
 * then decides whether CloseBtnClick closes the window or shows the tip. OnAwake must run first,
 * as it loads the steps and sizes the marks to them.
 */
#include "game/rewards/ProcessAdNoticeWindow.h"

#include <cstddef>
#include <exception>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/config/ConfigManager.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/TipWindow.h"
#include "game/ui/UINodes.h"

namespace {

// Steps collected before the close control closes at once.
constexpr int stepsToClose = 3;

} // namespace

ProcessAdNoticeWindow::ProcessAdNoticeWindow() {
    RegisterMessage("BtnClick", [this](const std::string& argument) {
        if (auto index = UINodes::IndexArgument(argument, "ProcessAdNoticeWindow.BtnClick", "a step index"))
            BtnClick(*index);
    });
    RegisterMessage("CloseBtnClick", [this](const std::string&) { CloseBtnClick(); });
    RegisterMessage("HideTipUI", [this](const std::string&) {
        if (engine::SceneObject* tip = go_TipUI.Get()) tip->SetActive(false);
    });
}

void ProcessAdNoticeWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("go_TipUI", go_TipUI);
    b("AwardsIUItemList", AwardsIUItemList);
    b("txt_bigAwards", txt_bigAwards);
}

void ProcessAdNoticeWindow::OnAwake() {
    if (engine::SceneObject* tip = go_TipUI.Get()) tip->SetActive(false);
    // A copy kept for the window's life. collected gets the same length, so the one range check in
    // CompleteTask covers both.
    awardsConfig = ConfigManager::gameConfig().processTaskAwardsConfig;
    getTaskAwards = 0;
    currIndex = 0;
    collected.assign(awardsConfig.size(), false);
}

void ProcessAdNoticeWindow::OnStart() {
    for (std::size_t i = 0; i < AwardsIUItemList.size(); ++i) {
        engine::SceneObject* item = AwardsIUItemList[i].Get();
        if (!item) continue;
        // The item list and the configured steps may differ in length: an extra item keeps its
        // label, and its check mark is still hidden.
        if (i < awardsConfig.size()) {
            if (engine::SceneObject* label = item->Find("Btn_Get/txt_money")) {
                if (auto* text = label->GetComponent<engine::Text>())
                    text->SetText(KestinCommon::NumberUtils::ToDollar(awardsConfig[i].awardNum));
            }
        }
        if (engine::SceneObject* check = item->Find("img_gou")) check->SetActive(false);
    }
}

void ProcessAdNoticeWindow::BtnClick(int index) {
    // The video callback carries no step number, so it is kept here; the last click before the
    // video ends names the step that is paid.
    currIndex = index;
    std::string result =
        SDKManager::Instance().ShowRewardedVideo([self = engine::Handle<ProcessAdNoticeWindow>(this)](std::string str) {
            if (ProcessAdNoticeWindow* window = self.Get()) window->ShowVideoAdEnd(str);
        });
    if (result == "0") return;
    if (TipWindow::Instance) {
        TipWindow::Instance->Show(result, 0, {});
    } else {
        engine::Log::Warning("ProcessAdNoticeWindow: no tip window for \"" + result + "\"");
    }
}

void ProcessAdNoticeWindow::ShowVideoAdEnd(const std::string& str) {
    (void)str;
    CompleteTask(currIndex);
}

void ProcessAdNoticeWindow::CompleteTask(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= awardsConfig.size()) {
        engine::Log::Error("ProcessAdNoticeWindow.CompleteTask: no step " + std::to_string(index));
        return;
    }
    // A video left unrewarded keeps its callback for the next reward, which
    // would otherwise pay the same step twice.
    if (collected[index]) return;
    collected[index] = true;
    getTaskAwards += 1;
    // The index is valid for the steps but not necessarily for the item list; a step without an
    // item is still paid.
    if (static_cast<std::size_t>(index) < AwardsIUItemList.size()) {
        if (engine::SceneObject* item = AwardsIUItemList[index].Get()) {
            if (engine::SceneObject* button = item->Find("Btn_Get")) {
                if (auto* control = button->GetComponent<engine::Button>()) control->SetInteractable(false);
            }
            if (engine::SceneObject* check = item->Find("img_gou")) check->SetActive(true);
        }
    }
    if (GameManager::Instance) {
        GameManager::Instance->AddMoney(awardsConfig[index].awardNum);
    } else {
        engine::Log::Error("ProcessAdNoticeWindow: no GameManager to pay step " + std::to_string(index));
    }
    // The count serves as an index here, so it is tested against the length: with 5 steps, the
    // fourth collection logs entry 4 and the fifth logs nothing. The line is logged and pays
    // nothing.
    if (getTaskAwards > stepsToClose && static_cast<std::size_t>(getTaskAwards) < awardsConfig.size()) {
        DebugMrg::Log("获得大奖:" + std::to_string(awardsConfig[getTaskAwards].awardNum));
    }
}

void ProcessAdNoticeWindow::CloseBtnClick() {
    if (getTaskAwards > stepsToClose) {
        FinishWindow();
        return;
    }
    if (engine::SceneObject* tip = go_TipUI.Get()) tip->SetActive(true);
}

// Tied to destruction, so the tree is also told when something other than CloseBtnClick ends the
// window.
void ProcessAdNoticeWindow::OnDestroy() { TreeMananger::Instance().RainClickCountNotice(); }
