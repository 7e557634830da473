#pragma once
#include "engine/scene/Component.h"

namespace engine {

// Overrides the sizes layout groups and fitters see for this object; a
// negative value leaves that size to the object's other components.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1;
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;

    void Fields(FieldBinder& b) override;
};

} // namespace engine
