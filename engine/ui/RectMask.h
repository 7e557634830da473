#pragma once
#include "engine/scene/Component.h"

namespace engine {

// Graphics below this object catch the pointer only inside its rectangle
// (taken as the upright box around it on the canvas), and those wholly
// outside it are not drawn.
class RectMask : public Component {
public:
    void Fields(FieldBinder&) override {}
};

} // namespace engine
