#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

// Picks how the canvas scaler on the same object fits the screen: a screen
// narrower than the reference keeps the full width, a wider one the full
// height, so the whole reference area is always on screen.
class UIResolutionMatch : public engine::Component {
public:
    // 0 (match the width) or 1 (match the height) for a screen of this size.
    static float MatchFor(engine::Vec2 screenSize, engine::Vec2 reference = {720, 1280});

    void Awake() override;
    void Fields(engine::FieldBinder&) override {}

private:
    void Apply(engine::Vec2 screenSize);
};
