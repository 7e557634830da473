#pragma once
#include <unordered_map>
#include <vector>

#include "engine/ui/LayoutGroup.h"

namespace engine {

class SceneObject;
class ScrollRect;

// One layout pass along one axis. Sizes are worked out once per object per
// pass; x runs before y, because a wrapping text's height depends on its
// width.
class LayoutContext {
public:
    explicit LayoutContext(int layoutAxis) : axis(layoutAxis) {}
    int Axis() const { return axis; }

    // From, in order of strength: a LayoutElement's values that are set, a
    // layout group's sizes from its children, a text's preferred size, an
    // image's picture size.
    LayoutSizes SizesOf(SceneObject* object);
    // The size a group that does not control this axis works with: what a
    // ContentSizeFitter on the child is about to give it, else its size.
    float UsedSize(SceneObject* child);

    // Lays out the tree below `root` (included) on both axes; returns the
    // scroll views met on the way, for clamping after the layout.
    static std::vector<ScrollRect*> Run(SceneObject* root);

private:
    void Apply(SceneObject* object, bool forced, std::vector<ScrollRect*>* scrolls, std::vector<Component*>& visited);

    int axis;
    std::unordered_map<const SceneObject*, LayoutSizes> sizes;
};

} // namespace engine
