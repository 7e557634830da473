#pragma once
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/core/record/PrizeType.h"

namespace engine {
class FieldBinder;
class Image;
class SkeletonAnimation;
class Text;
class TweenAnimation;
} // namespace engine

// The pop-up that hands out one prize: cash from the tree (money face) or a
// fragment count from the lucky draw (fragment face). It lives in the main
// scene from the start and is shown and hidden in place; it never pays by
// itself, the opener's callback does.
class PrizeWindow : public engine::Component {
public:
    engine::Handle<engine::SceneObject> collectNoAdBtn;
    engine::Handle<engine::TweenAnimation> tweenAnimation;
    engine::Handle<engine::Image> process;
    engine::Handle<engine::Text> text;
    engine::Handle<engine::Text> money_text;
    engine::Handle<engine::SceneObject> moneyGo;
    engine::Handle<engine::SceneObject> FragGo;
    engine::Handle<engine::SceneObject> money;
    engine::Handle<engine::SceneObject> ip;
    engine::Handle<engine::SceneObject> sw;
    engine::Handle<engine::SceneObject> ps;
    engine::Handle<engine::TweenAnimation> thanks_tween;
    engine::Handle<engine::SceneObject> numParent;
    engine::Handle<engine::SkeletonAnimation> animation_moneyGo;
    engine::Handle<engine::SkeletonAnimation> animation_FragGo;
    // Opening animations played on track 0 of the two players.
    std::string moneyGoAnimation = "show";
    std::string fragGoAnimation = "show";

    std::function<void(int)> action;
    std::function<void(double)> moneyAction;
    int prizeCount = 0;
    double moneyNum = 0;
    bool needlookAD = true;

    // Set when the window is created; cleared only when that window is destroyed.
    static PrizeWindow* ins;

    PrizeWindow();
    ~PrizeWindow() override;

    // Fragment face.
    void Show(PrizeType prizeType, int num, std::function<void(int)> callback);
    // Money face; `ad` means collecting needs a rewarded video.
    void ShowMoney(double num, std::function<void(double)> callback, bool ad);
    // A gift card of exactly `money` dollars can still be redeemed.
    bool HavnCard(double money) const;
    void MoneyColletClick();
    void ThanksClick();
    void ColletClick();
    void DoubleClick();
    void Hide();
    void GuideAciton();
    // The window's object is active (self).
    bool IsShowing() const;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;

private:
    void MakeVisible();
    void PlayOpening(engine::SkeletonAnimation* player, const std::string& name);
    // Coins fly from the amount to the money display; the prize is paid when they land.
    void FlyAndPay();
    void ShowVideoAdEnd(const std::string& game);

    // The prize on screen is still to be paid or declined.
    bool pending = false;
    // The backward play that ends with the node switched off is running.
    bool hiding = false;
    bool fragmentFace = false;
};
