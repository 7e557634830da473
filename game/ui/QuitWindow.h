#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class ComponentRegistry;
class TweenAnimation;
} // namespace engine

// Asks whether to leave the game; Escape on the bare main screen brings it
// up. It sits above every window, the tutorial's mask and the tips, so it
// can always be answered. Quitting saves the record and the settings first.
class QuitWindow : public engine::Component {
public:
    QuitWindow();
    ~QuitWindow() override;

    // Plays when it comes up.
    engine::Handle<engine::TweenAnimation> tweenAnimation;

    // Set when the panel is created, cleared only when that panel is destroyed.
    static QuitWindow* Instance;

    void Show();
    void Hide();
    bool IsShown() const;
    // "Quit": the run ends after this frame, everything saved.
    void QuitClick();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Fields(engine::FieldBinder& b) override;
};
