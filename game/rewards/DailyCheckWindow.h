#pragma once
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Button;
class FieldBinder;
class TweenAnimation;
} // namespace engine

// The seven-day check-in: one cell per day of the cycle and the check-in
// button. The first check-in of a record is free, later ones cost a video.
// It is also where the tutorial starts.
class DailyCheckWindow : public WindowBase {
public:
    DailyCheckWindow();

    engine::Handle<engine::SceneObject> grid;
    std::vector<engine::Handle<engine::SceneObject>> itemList;
    engine::Handle<engine::Button> checkDayBtn;

    void Fields(engine::FieldBinder& b) override;

    void UpdateUI();
    void CheckDay();
    // Records the check-in and flies its coins from the day's cell; the cash
    // is added when they arrive.
    void ShowVideoAdEnd(double money);
    void GuideAciton();

    // The video's reward: pays the check-in due now, through the window when
    // it is still there, else straight through the module and the root. A
    // second queued reward finds the day checked and pays nothing.
    static void PayCheckIn(engine::Handle<DailyCheckWindow> window);

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    // The tutorial's check-in step is done: on to tapping the tree.
    void FinishGuideStep();
    engine::TweenAnimation* AttentionAnimation() const;
};
