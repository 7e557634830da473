#include "game/ui/UIResolutionMatch.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/UISystem.h"

float UIResolutionMatch::MatchFor(engine::Vec2 screen) {
    float aspect = screen.x / screen.y;
    return aspect < 6.0f / 13.0f ? 0.0f : 1.0f;
}

void UIResolutionMatch::Awake() {
    engine::UISystem* ui = engine::UISystem::Current();
    if (!ui) return;
    Apply(ui->ScreenSize());
    // A desktop window changes shape at run time; a phone never did.
    subscription = ui->screenSizeChanged.Subscribe([this](engine::Vec2 size) { Apply(size); });
}

void UIResolutionMatch::OnDestroy() {
    if (subscription == 0) return;
    if (engine::UISystem* ui = engine::UISystem::Current()) ui->screenSizeChanged.Unsubscribe(subscription);
    subscription = 0;
}

void UIResolutionMatch::Apply(engine::Vec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return;
    if (auto* scaler = GetComponent<engine::CanvasScaler>()) scaler->matchWidthOrHeight = MatchFor(screen);
}
