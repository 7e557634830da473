#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/common/runtime/ProgressiveUpdater.h"

namespace KestinCommon {

// Opens and closes its own object together with an animation (the updater
// may sit on another object).
class UpdateSceneObject : public engine::Component {
public:
    engine::Handle<ProgressiveUpdater> updater;

    void ToggleActive();
    // False, changing nothing, when already open; else activates and toggles the updater.
    bool Open();
    // False, changing nothing, when already closed; else deactivates and toggles the updater.
    bool Close();

    void Fields(engine::FieldBinder& b) override;
};

} // namespace KestinCommon
