#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

// Picks how the canvas scaler on the same object fits the screen: tall,
// narrow screens (below 6:13) keep the full width, others the full height.
class UIResolutionMatch : public engine::Component {
public:
    // 0 (match the width) or 1 (match the height) for a screen of this size.
    static float MatchFor(engine::Vec2 screenSize);

    void Awake() override;
    void OnDestroy() override;
    void Fields(engine::FieldBinder&) override {}

private:
    void Apply(engine::Vec2 screenSize);

    engine::SubscriptionId subscription = 0;
};
