#pragma once
#include <functional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Image;
class SceneObject;
} // namespace engine

// A bar that counts taps (or spins) toward a total split into equal stages
// and calls back at every completed stage.
class ClickProcessUI : public engine::Component {
public:
    engine::Handle<engine::SceneObject> adpointListGo, compeletpointListGo;
    engine::Handle<engine::Image> img_process;
    int currCount = 0;

    void Init(int curr, int sum, int stage, std::function<void(int)> action, bool autoClear = true);
    // Counts one tap; returns the count to store.
    int Add();
    void ClearProcess();
    void SetAction(std::function<void(int)> action);
    int PassedStage() const;
    void UpdateUI();

    void Awake() override;
    void Fields(engine::FieldBinder& b) override;

private:
    int sumCount = 0;
    int processStage = 0;
    int passedStage = 0;
    int needCountToNextStage = 0;
    bool autoClear = true;
    std::function<void(int)> action;
    std::vector<engine::Handle<engine::SceneObject>> adpointList, compeletpointList;
};
