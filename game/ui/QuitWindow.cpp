#include "game/ui/QuitWindow.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"

QuitWindow* QuitWindow::Instance = nullptr;

void QuitWindow::Fields(engine::FieldBinder& b) { b("tweenAnimation", tweenAnimation); }

QuitWindow::QuitWindow() {
    RegisterMessage("Quit", [this](const std::string&) { QuitClick(); });
    RegisterMessage("Stay", [this](const std::string&) { Hide(); });
}

// Also here, so the pointer never outlives the object however it goes.
QuitWindow::~QuitWindow() {
    if (Instance == this) Instance = nullptr;
}

// Instance is stored before the panel hides itself, so callers can still reach it to show it.
void QuitWindow::Awake() {
    Instance = this;
    GetGameObject()->SetActive(false);
}

void QuitWindow::OnEnable() {
    if (auto* tween = tweenAnimation.Get()) tween->DORestart();
}

void QuitWindow::OnDestroy() {
    // If a newer panel has already taken Instance, destroying this one must leave it alone.
    if (Instance == this) Instance = nullptr;
}

void QuitWindow::Show() { GetGameObject()->SetActive(true); }

void QuitWindow::Hide() { GetGameObject()->SetActive(false); }

bool QuitWindow::IsShown() const { return GetGameObject()->ActiveSelf(); }

void QuitWindow::QuitClick() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    engine::Log::Info("The player quit the game");
    // Saves now, while the frame still runs; the runner's own end of the run
    // then has nothing left to do.
    engine->EndRun();
    engine->Quit();
}
