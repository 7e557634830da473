#include "game/ui/TipWindow.h"

#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/async/Awaiters.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

TipWindow* TipWindow::Instance = nullptr;

// Also here, so the pointer never outlives the object however it goes.
TipWindow::~TipWindow() {
    if (Instance == this) Instance = nullptr;
}

void TipWindow::Awake() {
    Instance = this;
    if (auto* tween = tweenAnimation.Get()) {
        // A rewind from elsewhere (DORewind) is no close.
        Listen(tween->onRewind, [this] {
            if (closing) CloseCallBack();
        });
    }
    if (auto* button = btn_close.Get()) Listen(button->onClick, [this] { Hide(); });
    GetGameObject()->SetActive(false);
}

void TipWindow::OnEnable() {
    closing = false;
    if (auto* tween = tweenAnimation.Get()) tween->DORestart();
}

void TipWindow::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void TipWindow::Show(const std::string& msg, float time, std::function<void()> callback) {
    engine::SceneObject* go = GetGameObject();
    if (!go->ActiveSelf()) {
        go->SetActive(true);
    } else if (closing) {
        // Caught while closing: come back up from where it stands, or the
        // new message would vanish with the old one.
        closing = false;
        if (auto* tween = tweenAnimation.Get()) tween->DOPlayForward();
    }
    if (auto* text = txt_msg.Get()) text->SetText(msg);
    action = std::move(callback);
    ++shows;
    if (time > 0) StartRoutine(HideAfter(time, shows));
}

engine::Task<void> TipWindow::HideAfter(float time, int showId) {
    co_await engine::WaitForSeconds(time);
    // A later Show owns the tip now; its message keeps its own time.
    if (showId == shows) Hide();
}

void TipWindow::Hide() {
    if (!GetGameObject()->ActiveSelf() || closing) return;
    closing = true;
    auto* tween = tweenAnimation.Get();
    if (!tween) {
        CloseCallBack();
        return;
    }
    tween->DOPlayBackwards();
}

void TipWindow::CloseCallBack() {
    closing = false;
    GetGameObject()->SetActive(false);
    // Taken out first: the callback may show the next tip.
    auto run = std::exchange(action, nullptr);
    if (run) run();
}

void TipWindow::Fields(engine::FieldBinder& b) {
    b("tweenAnimation", tweenAnimation);
    b("txt_msg", txt_msg);
    b("btn_close", btn_close);
}

void RegisterTipWindow(engine::ComponentRegistry& registry) { registry.Register<TipWindow>("TipWindow"); }
