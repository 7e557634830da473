#pragma once
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
class FieldBinder;
class Text;
} // namespace engine

// The single cash offer of the rain: collect at once, collect after a
// rewarded video, or decline. A plain scene component shown in place.
class AdNoticeWindow : public engine::Component {
public:
    engine::Handle<engine::Text> txt_money;
    engine::Handle<engine::Button> btn_AD;
    engine::Handle<engine::Button> btn_Get;
    engine::Handle<engine::Button> btn_thanks;
    double money = 0;
    std::function<void(double)> action;

    // Set when the panel is created; cleared only when that panel is destroyed.
    static AdNoticeWindow* ins;

    ~AdNoticeWindow() override;

    void ShowMoney(double money, std::function<void(double)> callback, bool needAD);
    void OnClickGet();
    void OnClickThanks();
    void OnClickAD();
    void ShowVideoAdEnd(const std::string& game);

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void Start() override;

private:
    void Pay();
};
