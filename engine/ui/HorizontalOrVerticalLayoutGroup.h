#pragma once
#include "engine/ui/LayoutGroup.h"

namespace engine {

// Stacks children in a row or a column, `spacing` apart. A group that
// controls an axis sets its children's sizes on it (preferred sizes, spread
// to fill when force-expanding); one that does not keeps their sizes, and
// force-expanding then only spreads them out.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    bool IsVertical() const { return vertical; }

    LayoutSizes CalcSizes(LayoutContext& context) override;
    void SetLayout(LayoutContext& context, bool forced) override;
    void Fields(FieldBinder& b) override;

protected:
    std::vector<float> Settings() const override;
    explicit HorizontalOrVerticalLayoutGroup(bool isVertical) : vertical(isVertical) {}

private:
    // What the group works with for one child on the running axis.
    LayoutSizes ChildSizes(LayoutContext& context, SceneObject* child) const;

    bool vertical;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

} // namespace engine
