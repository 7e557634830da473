#pragma once
#include "engine/scene/Component.h"

namespace engine {

// Graphics below this object catch the pointer and show only inside its
// rectangle (taken as the upright box around it on the canvas): what crosses
// the edge is cut there, and what lies wholly outside is not drawn.
class RectMask : public Component {
public:
    void Fields(FieldBinder&) override {}
};

} // namespace engine
