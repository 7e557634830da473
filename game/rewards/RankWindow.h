#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/RankData.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
class Text;
} // namespace engine

// Other players' cash-outs under the player's own cash. The entries are made
// up here, kept in the player record and shown again on later openings.
class RankWindow : public WindowBase {
public:
    RankWindow();

    engine::Handle<engine::Text> txt_money;
    engine::Handle<engine::SceneObject> listParent;
    std::vector<engine::Handle<engine::SceneObject>> itemList;
    // Four asterisks, the at sign and the mail domain of the settings.
    std::string playername;
    static constexpr std::string_view str = "qwertyuiopasdfghjklmnbvcxz1234567890";

    void Fields(engine::FieldBinder& b) override;
    void FinishWindow() override;

    // Keeps the stored list unless it is missing or a run has lasted a day.
    void CheckData();
    std::vector<RankData> GenData();
    void UpdateUI();

protected:
    void OnAwake() override;
    void OnStart() override;
};
