#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

// Sizes a list container's height to its visible children, laid out by a
// vertical group or a fixed-column grid; code calls SetHeight after filling
// the list.
class UIContentHeightFitter : public engine::Component {
public:
    engine::Handle<engine::VerticalLayoutGroup> vertical;
    engine::Handle<engine::GridLayoutGroup> grid;
    // The children's rectangles, rebuilt by SetRects.
    std::vector<engine::Handle<engine::SceneObject>> rects;
    // The rectangle sized; this object when unset.
    engine::Handle<engine::SceneObject> rect;

    void SetHeight();
    void SetRects();

    void Fields(engine::FieldBinder& b) override;

private:
    // A child with a text takes the text's preferred height.
    void SetText(engine::SceneObject* re);
};
