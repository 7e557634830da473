#pragma once
#include "engine/scene/Component.h"

namespace engine {

// A drawing layer. With `overrideSorting` it and everything below it draw as
// one group at `sortingOrder`, above groups with a lower order; without it it
// belongs to its parent's group, in hierarchy order. Graphics belong to the
// nearest layer above them for hit-testing: only the graphics of a layer
// that carries a HitTester catch the pointer.
class UILayer : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    // Extra texture-coordinate channels for effects (bit flags); stored only.
    int additionalShaderChannels = 0;

    void Fields(FieldBinder& b) override;
};

} // namespace engine
