/*
 * Turns taps on the tree into energy, bar progress and money offers, and handles the level-up
 * button. ClickTree gets the gain from TreeMananger, advances the bar, floats the gain up as a
 * text and rewrites the labels. The bar reports back through ClickProcessCallBack, which may open
 * PrizeWindow with an offer. Awake loads the floating-text template and registers the guide's
 * actions, which has to happen before Start runs a guide step that is already due.
 */
#include "game/tree/screen/Zavrel.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/ScenePath.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/SceneObjectPool.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/ClickProcessUI.h"
#include "game/tree/EffectsPool.h"
#include "game/tree/ScenceTree.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/TreeMananger.h"
#include "game/ui/GuideManager.h"

using KestinCommon::NumberUtils;

namespace {

constexpr const char* kFloatingTextPath = "GetMoneyEffect";
constexpr int kProcessSum = 40;
constexpr int kProcessStages = 4;

// Returned by reference, so a write such as ClickTree's to processNum goes straight into the
// record.
PlayerData& Data() { return PlayerMananger::Instance().playerData(); }

// Plays the floating text's animations from their start and parks the text
// in the effects' pool once the last of them has played.
void PlayThenPark(engine::SceneObject* effect) {
    std::vector<engine::TweenAnimation*> tweens = effect->GetComponentsInChildren<engine::TweenAnimation>(true);
    engine::Handle<engine::SceneObject> instance(effect);
    // With no animation there is no completion to wait for, so the text is parked at once.
    if (tweens.empty()) {
        EffectsPool::Release(effect);
        return;
    }
    // The play's handlers hold it; it holds their connections (weakly), so
    // it goes with them, also when the text is destroyed mid-play.
    struct Play {
        std::size_t remaining = 0;
        std::vector<engine::Connection> connections;
    };
    auto play = std::make_shared<Play>();
    play->remaining = tweens.size();
    for (auto* tween : tweens) {
        play->connections.push_back(tween->onComplete.Connect([play, instance] {
            // With three animations the count goes from 3 to 2 to 1 to 0: the first two
            // completions return here and the third parks the text.
            if (--play->remaining > 0) return;
            // Per play: a reused text must not park itself twice.
            auto ending = std::move(play->connections);
            if (engine::SceneObject* object = instance.Get()) EffectsPool::Release(object);
        }));
    }
    // A second loop, so that every handler is connected before anything plays and an animation
    // that ends at once is still counted.
    for (auto* tween : tweens) {
        // A reused text went up and faded last time: back to the start first.
        tween->DORewind();
        tween->DORestart(true);
    }
}

} // namespace

Zavrel::Zavrel() {
    RegisterMessage("ClickTree", [this](const std::string&) { ClickTree(); });
    RegisterMessage("UpLevelClick", [this](const std::string&) { UpLevelClick(); });
    // Bound in templates with the object's path, from this object or the scene top.
    auto resolve = [this](const std::string& path) -> engine::SceneObject* {
        // An object under this one wins over one with the same path elsewhere in the scene. A path
        // that matches nothing is logged, and the message then has no effect.
        engine::SceneObject* found = nullptr;
        if (GetGameObject()) found = engine::FindPath(*GetGameObject(), path);
        if (!found && GetScene()) found = engine::FindPath(*GetScene(), path);
        if (!found) engine::Log::Error("Zavrel: no object at \"" + path + "\"");
        return found;
    };
    RegisterMessage("FlyTo", [this, resolve](const std::string& path) {
        if (auto* object = resolve(path)) FlyTo(object);
    });
    RegisterMessage("DestroySelf", [this, resolve](const std::string& path) {
        if (auto* object = resolve(path)) DestroySelf(object);
    });
}

Zavrel::~Zavrel() = default;

void Zavrel::Fields(engine::FieldBinder& b) {
    b("txt_currLv", txt_currLv);
    b("txt_GetExp", txt_GetExp);
    b("txt_uplevelNeedExp", txt_uplevelNeedExp);
    b("txt_currexp", txt_currexp);
    b("btn_Click", btn_Click);
    b("btn_UpLevelClick", btn_UpLevelClick);
    b("clickProcessUI", clickProcessUI);
}

void Zavrel::Awake() {
    engine::Handle<Zavrel> self(this);
    if (auto* button = btn_Click.Get()) Listen(button->onClick, [this] { ClickTree(); });
    if (auto* button = btn_UpLevelClick.Get()) Listen(button->onClick, [this] { UpLevelClick(); });
    if (engine::Engine* engine = engine::Engine::Current()) {
        // Kept in a member so that a tap need not load it. Without it taps still count; only the
        // floating text is left out.
        textEffext = engine->Assets().Load<engine::TemplateAsset>(kFloatingTextPath);
        if (!textEffext)
            engine::Log::Error(std::string("Zavrel: the floating-text template \"") + kFloatingTextPath +
                               "\" is missing");
    }
    // The guide outlives this scene: its actions must not reach a freed tree.
    GuideManager& guide = GuideManager::Instance();
    guide.AddAcition(GuideState::clickTree, [self] {
        if (auto* z = self.Get()) z->GuideAction();
    });
    guide.AddAcition(GuideState::uplevelTree, [self] {
        if (auto* z = self.Get()) z->UplevelTreeGuideAction();
    });
    // The last step points at the same tap area as clickTree, so both share one action. ClickTree
    // closes the guide once that tap comes.
    guide.AddAcition(GuideState::end, [self] {
        if (auto* z = self.Get()) z->GuideAction();
    });
}

void Zavrel::OnEnable() {
    if (!GameManager::Instance) return;
    // This brings only what is raised while the tree is enabled; Start reads the switch's present
    // value itself.
    openSubscription = GameManager::Instance->isOpenAction.Connect([this](bool b) { IsOpenAction(b); });
}

void Zavrel::OnDisable() { openSubscription.Disconnect(); }

// SettingsWindow calls this again after an import to put the new record on screen. What is read
// from the record belongs here, while connections that must be made only once belong in Awake.
void Zavrel::Start() {
    UpdateUI();
    if (auto* bar = clickProcessUI.Get()) {
        engine::Handle<Zavrel> self(this);
        // The bar resumes from the count in the record, which ClickTree updates on each tap.
        bar->Init(
            Data().processNum, kProcessSum, kProcessStages,
            [self](int num) {
                if (auto* z = self.Get()) z->ClickProcessCallBack(num);
            },
            true);
    }
    // Without a GameManager the game counts as closed and the bar is hidden.
    IsOpenAction(GameManager::Instance && GameManager::Instance->isOpen);
    if (GuideManager::Instance().state() == GuideState::clickTree)
        GuideManager::Instance().DoGuide(GuideState::clickTree);
}

void Zavrel::Update() {
    if (canClickTree) return;
    // Tested before this frame's time is added. With timeSec at 0 and frames of 0.04 s, it grows
    // to 0.04, 0.08 and 0.12, and the fourth Update allows the next tap.
    if (clickIntervalTime <= timeSec) {
        timeSec = 0;
        canClickTree = true;
    }
    timeSec += engine::Time::DeltaTime();
}

void Zavrel::ClickTree() {
    if (!canClickTree) return;
    TreeMananger& tree = TreeMananger::Instance();
    // Rain lifts the limit on tapping: the flag stays set, so the next tap need not wait for
    // Update.
    if (!tree.raining) canClickTree = false;
    double gain = tree.AddExp();
    // The bar owns the count and the record copies it, so without a bar the stored number stays
    // unchanged.
    if (auto* bar = clickProcessUI.Get()) Data().processNum = bar->Add();
    ShowAnim(gain);
    UpdateUI();
    // The state alone would not do: the guiding test keeps later taps in the same state from
    // calling Close again.
    if (GuideManager::Instance().state() == GuideState::end && GuideManager::guiding) GuideManager::Instance().Close();
}

void Zavrel::UpLevelClick() {
    // A refused level-up leaves the picture, the texts and the guide step as they were.
    if (!TreeMananger::Instance().Uplevel()) return;
    if (ScenceUI::Instance) {
        if (auto* scenceTree = ScenceUI::Instance->scenceTree.Get()) scenceTree->UpLevel();
    }
    UpdateUI();
    if (GuideManager::Instance().state() == GuideState::uplevelTree) {
        // Saved before the hint shows, so the new step is kept even if the game is left during it.
        // MoneyWindow registers the action that DoGuide runs here.
        GuideManager::Instance().Save(GuideState::clickCashOut);
        GuideManager::Instance().DoGuide(GuideState::clickCashOut);
    }
}

// Reads TreeMananger's current values, so change the tree first and call this afterwards.
void Zavrel::UpdateUI() {
    const TreeMananger& tree = TreeMananger::Instance();
    if (auto* text = txt_currLv.Get()) text->SetText("Lv." + std::to_string(tree.currLevel));
    if (auto* text = txt_uplevelNeedExp.Get()) text->SetText("Consume.- " + NumberUtils::ToKMG(tree.upLevelNeedNum, 2));
    if (auto* text = txt_currexp.Get()) text->SetText("Energy." + NumberUtils::ToKMG(tree.exp, 2));
}

// The offer is worked out from the player's money, so the number the bar passes goes unused.
void Zavrel::ClickProcessCallBack(int num) {
    (void)num;
    if (!GameManager::Instance || !GameManager::Instance->isOpen) return;
    TreeMananger& tree = TreeMananger::Instance();
    // Counted ahead of the window test below, so it rises during rain even when no offer can be
    // shown.
    if (tree.raining) tree.rainClickCount += 1;
    auto [amount, needAd] = tree.GetADMoney(Data().money);
    // One offer at a time: a stage completed while the window is up is lost.
    if (!PrizeWindow::ins || PrizeWindow::ins->IsShowing()) return;
    PrizeWindow::ins->ShowMoney(
        amount,
        [](double collected) {
            // Money is added when the window reports what was collected, not when it is offered.
            // GameManager is looked up again because that moment comes later.
            if (GameManager::Instance) GameManager::Instance->AddMoney(collected);
        },
        needAd);
}

// ClickTree passes the energy gained by the tap here, whatever the parameter's name says.
void Zavrel::ShowAnim(double money) {
    engine::SceneObject* parent = nullptr;
    // The label only marks the place: the floating text becomes its sibling under the same parent.
    if (auto* anchor = txt_GetExp.Get()) parent = anchor->GetGameObject()->Parent();
    if (textEffext && parent && engine::Engine::Current()) {
        // From the effects' pool: a tap makes no new object once one is parked.
        engine::SceneObject* effect = EffectsPool::Instance().Get(textEffext, parent);
        if (effect) {
            if (!effect->ActiveSelf()) effect->SetActive(true);
            if (auto* text = effect->GetComponentInChildren<engine::Text>(true))
                text->SetText("+" + NumberUtils::ToGeneral(money));
            PlayThenPark(effect);
        }
    }
    // Outside the template test, so the tree shakes even when no text can be shown.
    if (ScenceUI::Instance) ScenceUI::Instance->ShakeTree();
}

// Only the bar follows the switch. ClickTree does not look at it, so tapping for energy goes on
// while the game is closed.
void Zavrel::IsOpenAction(bool b) {
    if (auto* bar = clickProcessUI.Get()) bar->GetGameObject()->SetActive(b);
}

void Zavrel::GuideAction() {
    auto* button = btn_Click.Get();
    if (!button) return;
    GuideManager& guide = GuideManager::Instance();
    // Begin has to come first: it drops the lifts of the previous step and sets guiding, without
    // which LightAlso returns at once.
    guide.Begin(button->GetGameObject(), {90, -100});
    // The tap area is invisible: the tree it stands for shows through instead.
    if (ScenceUI::Instance)
        if (auto* tree = ScenceUI::Instance->scenceTree.Get()) guide.LightAlso(tree->GetGameObject());
}

void Zavrel::UplevelTreeGuideAction() {
    if (auto* button = btn_UpLevelClick.Get()) GuideManager::Instance().Begin(button->GetGameObject(), {90, -100});
}

void Zavrel::FlyTo(engine::SceneObject* graphic) {
    if (!graphic) return;
    graphic->SetActive(true);
    // One sequence serves all flights, so a new one stops the last, even when that moved another
    // object.
    if (mySequence) mySequence->Kill();
    // Read after the kill, so an interrupted object goes on from where it stands. From y = 100 it
    // rises to 160 while scaling to full size, rests 0.3 s, then rises to 220 while shrinking to
    // nothing.
    float y = graphic->GetTransform().Position().y;
    mySequence = engine::Tween::Sequence();
    mySequence->Append(engine::Tween::DOMoveY(graphic, y + 60, 0.5f))
        ->Join(engine::Tween::DOScale(graphic, 1.0f, 0.2f))
        ->AppendInterval(0.3f)
        ->Append(engine::Tween::DOMoveY(graphic, y + 120, 0.5f))
        ->Join(engine::Tween::DOScale(graphic, 0.0f, 0.5f));
}

// Destroys the object it is given, not this component. A repeated call while that object is
// already being destroyed does nothing.
void Zavrel::DestroySelf(engine::SceneObject* obj) {
    if (!obj || obj->IsDestroying() || !obj->GetScene()) return;
    obj->GetScene()->Destroy(obj);
}
