#pragma once
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
class Text;
} // namespace engine

// The multi-step offer: each configured step pays its cash after one
// rewarded video; the window closes at once only after four steps.
class ProcessAdNoticeWindow : public WindowBase {
public:
    engine::Handle<engine::SceneObject> go_TipUI;
    std::vector<engine::Handle<engine::SceneObject>> AwardsIUItemList;
    engine::Handle<engine::Text> txt_bigAwards;
    int getTaskAwards = 0;
    int currIndex = 0;
    std::vector<ProcessTaskAwardsConfig> awardsConfig;

    ProcessAdNoticeWindow();

    void BtnClick(int index);
    void CompleteTask(int index);
    void ShowVideoAdEnd(const std::string& str);
    void CloseBtnClick();

    void Fields(engine::FieldBinder& b) override;
    // Hands out the rain's next offer instead of the base destruction step.
    void OnDestroy() override;

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    // Steps already paid in this window.
    std::vector<bool> collected;
};
