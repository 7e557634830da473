#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/PrizeType.h"
#include "game/ui/WindowBase.h"

namespace engine {
class FieldBinder;
class Text;
} // namespace engine
class RoundLight;

// The lucky draw: after a rewarded video a light runs around eight prize
// cells, and the prize window hands out the cell it stops on.
class LuckDarwWindow : public WindowBase {
public:
    LuckDarwWindow();

    engine::Handle<engine::Text> currPS;
    engine::Handle<engine::Text> currIP;
    engine::Handle<engine::Text> currSw;
    engine::Handle<RoundLight> roundLight;
    // The chances of the next draw, worked out from the light's curves.
    engine::Handle<engine::SceneObject> oddsPanel;
    engine::Handle<engine::Text> txt_odds;

    void Fields(engine::FieldBinder& b) override;
    // Refused from the draw until its prize is handed out.
    void FinishWindow() override;

    void UpdateUI();
    void OnPlay();
    void GetItem(int idx, engine::SceneObject* node);
    void ShowOdds(bool show);

    // From the draw (the video included) until the prize is handed out.
    bool Busy() const;

    // The chance of each prize kind on the next draw, from the light's
    // curves and the cell it stands on; cells named unlike a kind count as none.
    static std::vector<std::pair<PrizeType, double>> NextDrawOdds(const RoundLight& light);
    static std::string OddsText(const std::vector<std::pair<PrizeType, double>>& odds);

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    void OnVideoReward();

    // A video was asked for and neither its reward nor its closing has come.
    bool waitingVideo = false;
};
