#pragma once
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Button;
class Text;
} // namespace engine
class ClickProcessUI;
class FeedTimerUI;
class Zavrel;

// The main screen: the tree, the two boosts, the buttons that open the
// reward windows, the invite code and a hidden tap target for the debug window.
class MainUIWindow : public WindowBase {
public:
    MainUIWindow();

    engine::Handle<engine::Text> txt_code;
    engine::Handle<engine::Button> btn_rain;
    engine::Handle<engine::Button> btn_feed;
    engine::Handle<engine::SceneObject> rainPanel;
    engine::Handle<engine::SceneObject> feedPanel;
    engine::Handle<ClickProcessUI> clickProcessUI;
    engine::Handle<Zavrel> zavrel;
    engine::Handle<FeedTimerUI> feedTimerUI;
    engine::Handle<engine::SceneObject> go_Rain;
    std::vector<engine::Handle<engine::SceneObject>> isopenGo;

    void Fields(engine::FieldBinder& b) override;

    void OnClickFeed();
    void Feed();
    void OnRainClick();
    void Rain();
    void OpenCheckDaliy();
    void OpenTask();
    void OpenRank();
    void OpenLuckDarw();
    void OpenLuckSpin();
    void GMClick();
    void IsOpenAction(bool b);
    void CheckDaily();

    int GmCount() const { return gmCount; }

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    void FeedReward();
    void RainReward();
    engine::Task<void> Raining();
    engine::Task<void> AutoClickProcess();

    int gmCount = 0;
};
