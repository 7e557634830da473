/*
 * Shows the check-in cells, takes the button press and pays the day's reward, at once for a new
 * user and after a rewarded video for others. CheckDay picks the way, and ShowVideoAdEnd records
 * and pays while the window is there; PayCheckIn does both itself when it is gone. The streak
 * lives in the shared module, so the due reward is asked for again just before each payment. While
 * the guide stands at its checkday step, a paid check-in also moves it on to clickTree.
 */
#include "game/rewards/DailyCheckWindow.h"

#include <optional>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Button.h"
#include "game/ads/SDKManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/GameConfig.h"
#include "game/tree/EffectsManager.h"
#include "game/tree/GMWindow.h"
#include "game/ui/GuideManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UINodes.h"

namespace {

constexpr float flyMoneyTime = 0.7f;

DailyCheckModule& Module() { return PlayerMananger::Instance().dailyCheckModule; }

// A payment can land after the window has closed, so this depends on no window: it uses the
// GameManager while there is one and PlayerMananger otherwise.
void AddMoney(double money) {
    if (GameManager* gm = GameManager::Instance) {
        gm->AddMoney(money);
    } else {
        PlayerMananger::Instance().AddMoney(money);
    }
}

} // namespace

DailyCheckWindow::DailyCheckWindow() {
    RegisterMessage("CheckDay", [this](const std::string&) { CheckDay(); });
    RegisterMessage("CloseWindow", [this](const std::string&) { FinishWindow(); });
}

void DailyCheckWindow::Fields(engine::FieldBinder& b) {
    WindowBase::Fields(b);
    b("grid", grid);
    b("checkDayBtn", checkDayBtn);
}

void DailyCheckWindow::OnAwake() {
    WindowBase::OnAwake();
    itemList.clear();
    if (engine::SceneObject* cells = grid.Get()) {
        // The order of the children is the order of the days: child 0 is "Day 1" and takes the
        // first configuration entry.
        for (const auto& child : cells->Children()) itemList.emplace_back(child.get());
    }
    if (engine::Button* button = checkDayBtn.Get()) {
        Listen(button->onClick, [this] { CheckDay(); });
    } else {
        engine::Log::Error("DailyCheckWindow: no checkDayBtn in the layout");
    }
    // The guide keeps this action, so it holds a handle and does nothing once the window is gone.
    GuideManager::Instance().AddAcition(GuideState::checkday, [self = engine::Handle<DailyCheckWindow>(this)] {
        if (DailyCheckWindow* window = self.Get()) window->GuideAciton();
    });
}

void DailyCheckWindow::OnStart() {
    WindowBase::OnStart();
    Module().ApplyCycleReset();
    UpdateUI();
    GuideManager& guide = GuideManager::Instance();
    if (guide.state() != GuideState::checkday) return;
    // The debug window would sit over the lit button.
    UIManager::Instance().FinishWindow<GMWindow>();
    if (Module().DueReward()) {
        guide.DoGuide(GuideState::checkday);
    } else {
        // Nothing to check in (done earlier today): pointing at a dead button
        // would leave the player under the wash for good.
        FinishGuideStep();
    }
}

void DailyCheckWindow::UpdateUI() {
    DailyCheckModule& module = Module();
    const std::vector<DailyCheckConfig>* configs = module.Configs();
    const int checked = module.checkedDays();
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        engine::SceneObject* cell = itemList[i].Get();
        if (!cell) continue;
        // A configuration with fewer days than the layout shows only its days.
        const bool listed = configs && i < configs->size() && static_cast<int>(i) < module.CycleLength();
        cell->SetActive(listed);
        if (!listed) continue;
        UINodes::SetTextAt(cell, "day", "Day " + std::to_string(i + 1));
        UINodes::SetTextAt(cell, "money", KestinCommon::NumberUtils::ToDollar((*configs)[i].money));
        // With 3 days checked, cells 0 to 2 (Day 1 to Day 3) turn gray.
        UINodes::SetActiveAt(cell, "gray", static_cast<int>(i) < checked);
    }

    engine::SceneObject* button = checkDayBtn ? checkDayBtn->GetGameObject() : nullptr;
    const bool checkedToday = module.IsCheckedToday();
    const bool due = module.DueReward().has_value();
    UINodes::SetActiveAt(button, "noAD", module.isNewUser() && !checkedToday);
    // Done for today, or no day left to check in.
    UINodes::SetActiveAt(button, "gray", !due);
    if (engine::TweenAnimation* attention = AttentionAnimation()) {
        if (due) {
            attention->DORestart();
        } else {
            // At rest, not frozen mid-pulse.
            attention->DORewind();
            attention->DOPause();
        }
    }
}

void DailyCheckWindow::CheckDay() {
    DailyCheckModule& module = Module();
    // The reset comes before DueReward, so the reward is asked for on the streak as it stands
    // after any reset.
    module.ApplyCycleReset();
    std::optional<double> money = module.DueReward();
    if (!money) {
        UpdateUI();
        return;
    }
    // CheckToday sets the value isNewUser reads, so paying here also ends the free branch for this
    // record.
    if (module.isNewUser()) {
        ShowVideoAdEnd(*money);
        if (GuideManager::Instance().state() == GuideState::checkday) FinishGuideStep();
        return;
    }
    std::string result = SDKManager::Instance().ShowRewardedVideo(
        [self = engine::Handle<DailyCheckWindow>(this)](const std::string&) { PayCheckIn(self); });
    // Any answer but "0" is text for the player and goes up as a tip; nothing has been recorded by
    // then.
    if (result != "0") UINodes::ShowTip(result);
}

void DailyCheckWindow::PayCheckIn(engine::Handle<DailyCheckWindow> window) {
    DailyCheckModule& module = Module();
    // The amount is worked out afresh instead of being carried over from the button press, because
    // the streak may have changed while the video ran.
    module.ApplyCycleReset();
    std::optional<double> money = module.DueReward();
    if (!money) return;
    if (DailyCheckWindow* open = window.Get()) {
        open->ShowVideoAdEnd(*money);
    } else {
        module.CheckToday();
        AddMoney(*money);
    }
    // A check-in paid by a video ends the tutorial's step as well.
    if (GuideManager::Instance().state() == GuideState::checkday) {
        if (DailyCheckWindow* open = window.Get()) {
            // FinishGuideStep also closes the window. With no window left, only the guide's own
            // save and next step remain to be done.
            open->FinishGuideStep();
        } else {
            GuideManager::Instance().Save(GuideState::clickTree);
            GuideManager::Instance().DoGuide(GuideState::clickTree);
        }
    }
}

void DailyCheckWindow::ShowVideoAdEnd(double money) {
    DailyCheckModule& module = Module();
    // Recorded before the coins fly, so a press during the flight finds the day already checked.
    // The count is then one past the cell's index: after the third check-in it is 3, and the coins
    // start from cell 2.
    module.CheckToday();
    const int day = module.checkedDays() - 1;
    engine::SceneObject* from = nullptr;
    if (day >= 0 && static_cast<std::size_t>(day) < itemList.size()) from = itemList[day].Get();
    // Without a cell for the day the coins start from the button; without that too, or without an
    // EffectsManager, the cash is added at once.
    if (!from && checkDayBtn) from = checkDayBtn->GetGameObject();
    // The coins outlive this window, so the cash arrives even if it closes.
    if (EffectsManager::Instance && from) {
        EffectsManager::Instance->PlayFlyMoney(
            from->GetTransform().Position(), [money] { AddMoney(money); }, flyMoneyTime);
    } else {
        AddMoney(money);
    }
    UpdateUI();
}

void DailyCheckWindow::GuideAciton() {
    if (engine::Button* button = checkDayBtn.Get()) GuideManager::Instance().Begin(button->GetGameObject(), {230, -50});
}

void DailyCheckWindow::FinishGuideStep() {
    GuideManager& guide = GuideManager::Instance();
    // The new step is saved first, and the window closes before that step starts, so the guide
    // does not begin it with this window still up.
    guide.Save(GuideState::clickTree);
    FinishWindow();
    guide.DoGuide(GuideState::clickTree);
}

// Null when there is no button or it carries no tween, so callers must check.
engine::TweenAnimation* DailyCheckWindow::AttentionAnimation() const {
    engine::Button* button = checkDayBtn.Get();
    return button ? button->GetGameObject()->GetComponent<engine::TweenAnimation>() : nullptr;
}
