#include "game/ui/UIResolutionMatch.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/UISystem.h"

float UIResolutionMatch::MatchFor(engine::Vec2 screen, engine::Vec2 reference) {
    // Phones drew the line at 6:13; a desktop window can be any shape, and
    // between 6:13 and the reference's 9:16 matching the height cut off the
    // sides of the screen.
    const float aspect = screen.x / screen.y;
    const float referenceAspect = reference.y > 0 ? reference.x / reference.y : 9.0f / 16.0f;
    return aspect < referenceAspect ? 0.0f : 1.0f;
}

void UIResolutionMatch::Awake() {
    engine::UISystem* ui = engine::UISystem::Current();
    if (!ui) return;
    Apply(ui->ScreenSize());
    // A desktop window changes shape at run time; a phone never did.
    Listen(ui->screenSizeChanged, [this](engine::Vec2 size) { Apply(size); });
}

void UIResolutionMatch::Apply(engine::Vec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return;
    if (auto* scaler = GetComponent<engine::CanvasScaler>())
        scaler->matchWidthOrHeight = MatchFor(screen, scaler->referenceResolution);
}
