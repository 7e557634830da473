#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/ui/WindowBase.h"

namespace engine {
class Text;
}

// Debug window: the invite code, the two switches and the debug adders.
class GMWindow : public WindowBase {
public:
    GMWindow();

    engine::Handle<engine::Text> code;
    engine::Handle<engine::SceneObject> isOpenGou;
    engine::Handle<engine::SceneObject> isSkipADGou;

    void Fields(engine::FieldBinder& b) override;

    void UpdateUI();
    void IsOpenClick();
    void SkipADClick();
    void AddDay(int day);
    void AddMoney(int money);
    void AddAdNum(int num);

protected:
    void OnStart() override;
};
