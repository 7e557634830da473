#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Text;
}

// The always-present cash display with the cash-out button.
class MoneyWindow : public engine::Component {
public:
    MoneyWindow();
    ~MoneyWindow() override;

    // Set when created; cleared only by this instance's destruction.
    static MoneyWindow* Ins;

    engine::Handle<engine::SceneObject> moneyPanel;
    engine::Handle<engine::SceneObject> cashOut;
    engine::Handle<engine::Text> txt_currMoney;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void Start() override;

    void UpdateMoney();
    void IsOpenAction(bool b);
    void Show(bool active);
    void ShowCanshOut(bool b);
    void OpenCashOutWindow();
    void OpenExchangeCard();
    void GuideAciton();
};
