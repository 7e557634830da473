/*
 * Shows one prize at a time on a pop-up with two faces, fragments through Show and cash through
 * ShowMoney, and pays it through the callback the opener passed. Both openers store the prize and
 * its callback and set pending, which the collect clicks and the end of a rewarded video clear
 * before paying, so a prize is paid once. Hide clears it too, which declines a prize not yet paid,
 * and plays the opening tween backwards. Meanwhile hiding is set, so that MakeVisible can turn a
 * closing window round for a new prize.
 */
#include "game/rewards/PrizeWindow.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/SDKManager.h"
#include "game/common/runtime/AudioManager.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/PlayerMananger.h"
#include "game/core/record/CardsType.h"
#include "game/core/record/PlayerData.h"
#include "game/tree/EffectsManager.h"
#include "game/ui/GuideManager.h"
#include "game/ui/TipWindow.h"

PrizeWindow* PrizeWindow::ins = nullptr;

namespace {

// ShowMoney fills the bar with the player's cash over this amount: 1500 gives 0.5.
constexpr double barFullMoney = 3000;
constexpr double firstMarkerMoney = 1000;
constexpr double markerStep = 500;
constexpr float flyMoneyTime = 0.7f;

engine::Task<void> PlayOpenSound() {
    try {
        co_await KestinCommon::AudioManager::PlaySound("tanchuang", false);
    } catch (const std::exception& e) {
        // A missing sound never keeps the prize from showing.
        engine::Log::Warning(std::string("PrizeWindow: \"tanchuang\" did not play: ") + e.what());
    }
}

void ShowTip(const std::string& msg) {
    if (TipWindow::Instance) {
        TipWindow::Instance->Show(msg, 0, {});
    } else {
        engine::Log::Warning("PrizeWindow: no tip window for \"" + msg + "\"");
    }
}

void SetActive(const engine::Handle<engine::SceneObject>& node, bool value) {
    if (engine::SceneObject* go = node.Get()) go->SetActive(value);
}

} // namespace

PrizeWindow::PrizeWindow() {
    RegisterMessage("MoneyColletClick", [this](const std::string&) { MoneyColletClick(); });
    RegisterMessage("ThanksClick", [this](const std::string&) { ThanksClick(); });
    RegisterMessage("ColletClick", [this](const std::string&) { ColletClick(); });
    RegisterMessage("DoubleClick", [this](const std::string&) { DoubleClick(); });
}

// ins is cleared only if it still points here, so destroying an older window leaves a newer one
// registered.
PrizeWindow::~PrizeWindow() {
    if (ins == this) ins = nullptr;
}

void PrizeWindow::Fields(engine::FieldBinder& b) {
    b("collectNoAdBtn", collectNoAdBtn);
    b("tweenAnimation", tweenAnimation);
    b("process", process);
    b("text", text);
    b("money_text", money_text);
    b("moneyGo", moneyGo);
    b("FragGo", FragGo);
    b("money", money);
    b("ip", ip);
    b("sw", sw);
    b("ps", ps);
    b("thanks_tween", thanks_tween);
    b("numParent", numParent);
    b("animation_moneyGo", animation_moneyGo);
    b("animation_FragGo", animation_FragGo);
    b("moneyGoAnimation", moneyGoAnimation);
    b("fragGoAnimation", fragGoAnimation);
}

void PrizeWindow::Awake() {
    ins = this;
    GetGameObject()->SetActive(false);
}

void PrizeWindow::OnEnable() {
    // Hide leaves hiding set when the backward tween ends with the node off, so the next opening
    // has to reset it here.
    hiding = false;
    StartRoutine(PlayOpenSound());
    if (auto* tween = tweenAnimation.Get()) tween->DORestart();
}

// Stays true during the closing tween, as the node is switched off at its end.
bool PrizeWindow::IsShowing() const { return GetGameObject() && GetGameObject()->ActiveSelf(); }

void PrizeWindow::MakeVisible() {
    engine::SceneObject* go = GetGameObject();
    // A node that is off starts sound and tween through OnEnable; one that is open and not closing
    // just gets the new content, without either.
    if (!go->ActiveSelf()) {
        go->SetActive(true);
    } else if (hiding) {
        // Caught while closing: the new prize must not vanish with the old one.
        hiding = false;
        if (auto* tween = tweenAnimation.Get()) tween->DOPlayForward();
    }
    pending = true;
}

void PrizeWindow::PlayOpening(engine::SkeletonAnimation* player, const std::string& name) {
    if (player) player->SetAnimation(0, name, false);
}

void PrizeWindow::Show(PrizeType prizeType, int num, std::function<void(int)> callback) {
    MakeVisible();
    fragmentFace = true;
    SetActive(FragGo, true);
    SetActive(moneyGo, false);
    PlayOpening(animation_FragGo.Get(), fragGoAnimation);
    action = std::move(callback);
    prizeCount = num;
    if (auto* label = text.Get()) label->SetText("X " + std::to_string(num));
    // At most one icon matches; a type outside these four shows the count without an icon.
    SetActive(ip, prizeType == PrizeType::IPhoneFrag);
    SetActive(sw, prizeType == PrizeType::SwtichFrag);
    SetActive(ps, prizeType == PrizeType::PSFrag);
    SetActive(money, prizeType == PrizeType::Money);
    SDKManager::Instance().ShowBannerAD(QuillonNS::BannerADPosition::bottomCenter);
}

void PrizeWindow::ShowMoney(double num, std::function<void(double)> callback, bool ad) {
    // Decides both whether collectNoAdBtn is shown and which route MoneyColletClick takes; Show
    // leaves it as it was.
    needlookAD = ad;
    MakeVisible();
    fragmentFace = false;
    if (auto* tween = thanks_tween.Get()) tween->DORestart();
    SetActive(FragGo, false);
    SetActive(moneyGo, true);
    SetActive(collectNoAdBtn, !needlookAD);
    PlayOpening(animation_moneyGo.Get(), moneyGoAnimation);
    moneyAction = std::move(callback);
    moneyNum = num;
    if (auto* label = money_text.Get()) label->SetText(KestinCommon::NumberUtils::ToDollar(num));
    if (auto* bar = process.Get()) {
        bar->SetFillAmount(static_cast<float>(PlayerMananger::Instance().playerData().money / barFullMoney));
    }
    if (engine::SceneObject* markers = numParent.Get()) {
        // Markers stand for 1000, 1500, 2000 and so on by child order. The amount also grows past
        // a child without a statelight, so the later ones keep their values.
        double amount = firstMarkerMoney;
        for (const auto& marker : markers->Children()) {
            if (engine::SceneObject* light = marker->Find("statelight")) light->SetActive(HavnCard(amount));
            amount += markerStep;
        }
    }
    SDKManager::Instance().ShowBannerAD(QuillonNS::BannerADPosition::bottomCenter);

    GuideManager& guide = GuideManager::Instance();
    // Through a handle: the guide outlives this window in a test run.
    guide.AddAcition(GuideState::getMoney, [self = engine::Handle<PrizeWindow>(this)] {
        if (PrizeWindow* window = self.Get()) window->GuideAciton();
    });
    // The guide moves on from clickTree here; the action is added before DoGuide, so it is in
    // place when the step starts.
    if (guide.state() == GuideState::clickTree) {
        guide.Save(GuideState::getMoney);
        guide.DoGuide(GuideState::getMoney);
    }
}

bool PrizeWindow::HavnCard(double amount) const {
    return !PlayerMananger::Instance().exchangeCardsModule.GetCards(amount, CardsExchangeState::none).empty();
}

void PrizeWindow::GuideAciton() {
    engine::SceneObject* button = collectNoAdBtn.Get();
    // The guide points at the button's parent rather than at the button, so both must exist.
    engine::SceneObject* target = button ? button->Parent() : nullptr;
    if (!target) {
        engine::Log::Error("PrizeWindow: collectNoAdBtn has no parent to point the guide at");
        return;
    }
    GuideManager::Instance().Begin(target, {200, -110});
}

void PrizeWindow::FlyAndPay() {
    // Taken now: the window may show the next prize before the coins land.
    auto pay = [amount = moneyNum, callback = moneyAction] {
        if (callback) callback(amount);
    };
    EffectsManager* effects = EffectsManager::Instance;
    if (!effects) {
        engine::Log::Warning("PrizeWindow: no EffectsManager for the flying coins; paying at once");
        pay();
        return;
    }
    // The coins start at the amount text, or at the window itself when that text is missing.
    engine::Vec3 start = money_text ? money_text->GetGameObject()->GetTransform().Position()
                                    : GetGameObject()->GetTransform().Position();
    effects->PlayFlyMoney(start, std::move(pay), flyMoneyTime);
}

void PrizeWindow::MoneyColletClick() {
    // Without a video the prize is paid here, once, because pending is cleared on the first click.
    // With one, this click pays nothing and ShowVideoAdEnd does.
    if (!needlookAD) {
        if (!pending) return;
        pending = false;
        // Hidden first: even coins that cannot fly pay after the window went.
        Hide();
        FlyAndPay();
        GuideManager& guide = GuideManager::Instance();
        if (guide.state() == GuideState::getMoney) {
            guide.Save(GuideState::uplevelTree);
            guide.DoGuide(GuideState::uplevelTree);
        }
        return;
    }
    std::string result =
        SDKManager::Instance().ShowRewardedVideo([self = engine::Handle<PrizeWindow>(this)](std::string game) {
            if (PrizeWindow* window = self.Get()) window->ShowVideoAdEnd(game);
        });
    // The result "0" needs no message; another text is shown to the player as a tip.
    if (result != "0") ShowTip(result);
}

// Declines the prize: Hide clears pending and no callback runs.
void PrizeWindow::ThanksClick() { Hide(); }

void PrizeWindow::ColletClick() {
    if (!pending) return;
    pending = false;
    if (action) action(prizeCount);
    Hide();
}

void PrizeWindow::DoubleClick() {
    std::string result =
        SDKManager::Instance().ShowRewardedVideo([self = engine::Handle<PrizeWindow>(this)](std::string game) {
            if (PrizeWindow* window = self.Get()) window->ShowVideoAdEnd(game);
        });
    if (result != "0") ShowTip(result);
}

void PrizeWindow::ShowVideoAdEnd(const std::string& game) {
    (void)game;
    // A video left unrewarded keeps its callback waiting for the next
    // reward; the prize on screen is paid once, a closed one not at all.
    if (!pending) return;
    pending = false;
    // Hide comes first, so a callback that opens the next prize finds the window closing or closed
    // and MakeVisible brings it back. The video doubles fragments, 3 becoming 6, while cash is
    // paid at its shown amount.
    Hide();
    if (fragmentFace) {
        if (action) action(2 * prizeCount);
    } else {
        FlyAndPay();
    }
}

void PrizeWindow::Hide() {
    pending = false;
    // The banner is closed even if the node is already off.
    SDKManager::Instance().CloseBannerAD();
    engine::SceneObject* go = GetGameObject();
    if (!go->ActiveSelf()) return;
    auto* tween = tweenAnimation.Get();
    if (!tween) {
        // Without a tween nothing would switch the node off later, so it is done at once.
        go->SetActive(false);
        return;
    }
    hiding = true;
    tween->DOPlayBackwards();
}
