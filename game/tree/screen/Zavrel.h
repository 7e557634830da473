#pragma once
#include <memory>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
class SceneObject;
class Sequence;
struct TemplateAsset;
class Text;
} // namespace engine

class ClickProcessUI;
class GameManager;

// The tree on the main screen: taps add energy, fill the click-progress bar
// and roll cash offers; the level-up button buys levels.
class Zavrel : public engine::Component {
public:
    engine::Handle<engine::Text> txt_currLv, txt_GetExp, txt_uplevelNeedExp, txt_currexp;
    engine::Handle<engine::Button> btn_Click, btn_UpLevelClick;
    engine::Handle<ClickProcessUI> clickProcessUI;

    Zavrel();
    ~Zavrel() override;

    void ClickTree();
    void UpLevelClick();
    void UpdateUI();
    void ClickProcessCallBack(int num);
    void ShowAnim(double money);
    void IsOpenAction(bool b);
    void GuideAction();
    void UplevelTreeGuideAction();
    void FlyTo(engine::SceneObject* graphic);
    void DestroySelf(engine::SceneObject* obj);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void Fields(engine::FieldBinder& b) override;

private:
    std::shared_ptr<engine::Sequence> mySequence;
    float clickIntervalTime = 0.1f;
    float timeSec = 0;
    bool canClickTree = true;
    std::shared_ptr<const engine::TemplateAsset> textEffext;
    // The root whose open switch this tree follows while enabled.
    engine::Connection openSubscription;
};
