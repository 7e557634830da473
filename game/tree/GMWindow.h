#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Text;
}

// Debug window: the invite code, the two switches, the debug adders and the
// debug overlay's switch.
class GMWindow : public WindowBase {
public:
    GMWindow();

    engine::Handle<engine::Text> code;
    engine::Handle<engine::SceneObject> isOpenGou;
    engine::Handle<engine::SceneObject> isSkipADGou;
    engine::Handle<engine::SceneObject> isOverlayGou;

    void Fields(engine::FieldBinder& b) override;

    void UpdateUI();
    void IsOpenClick();
    void SkipADClick();
    // Shows or hides the frame time and the effects' pool report over the game.
    void OverlayClick();
    void AddDay(int day);
    void AddMoney(int money);
    void AddAdNum(int num);

protected:
    void OnStart() override;
};
