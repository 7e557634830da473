#pragma once
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
} // namespace engine

// Five task slots that count watched videos, and the big award that every
// collected task moves forward.
class TaskWindow : public WindowBase {
public:
    TaskWindow();

    engine::Handle<engine::SceneObject> itemListParent;
    std::vector<engine::Handle<engine::SceneObject>> itemList;
    engine::Handle<engine::SceneObject> bigItem;

    void Fields(engine::FieldBinder& b) override;
    void FinishWindow() override;

    void UpdateUI();
    void ClickBtnCollect(int index);
    void ClickBigItem();
    void BigAwardsCallback();

    // Progress over target as a fill; 0 when the target is not positive.
    static float Fill(int progress, int target);

protected:
    void OnAwake() override;
    void OnStart() override;
};
