#pragma once
#include "engine/scene/Component.h"

namespace KestinCommon {

// Clears a trail effect when its object is switched off, so a reused object
// draws no streak from where it was. This engine has no trail effects (the
// flying coins' sparkle is a particle system, which clears itself when
// disabled), so there is nothing to clear: the component does nothing.
class TrailClearWhenDisabled : public engine::Component {
public:
    void OnDisable() override {}
};

} // namespace KestinCommon
