#pragma once
#include "engine/ui/UILayer.h"

namespace engine {

// Root of a UI tree. A canvas with no canvas above it is a drawing-layer
// root: its rectangle is the whole screen (sized by a CanvasScaler on the
// same object, else the screen's pixel size), centred on the canvas origin,
// and its subtree is drawn as a group at its sorting order. A canvas below
// another one is just a layer of it.
class Canvas : public UILayer {
public:
    void OnEnable() override;
    void OnDisable() override;

    // No active canvas above it.
    bool IsRootCanvas() const;
};

} // namespace engine
