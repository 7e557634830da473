#pragma once
#include "engine/scene/Component.h"

namespace engine {

// Put on a UILayer (or Canvas) object: that layer's raycast-target graphics
// catch the pointer. Graphics of layers without one are invisible to it.
class HitTester : public Component {
public:
    void Fields(FieldBinder&) override {}
};

} // namespace engine
