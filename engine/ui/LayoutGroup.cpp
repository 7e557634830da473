/*
 * Holds what layout groups share: choosing the children to place, writing a child's rectangle on
 * one axis, and telling whether a new layout is due. The change test flattens what a layout
 * depends on into a list of floats and compares it, along with the child pointers, to the copy
 * stored for the running axis.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutContext.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/UIQuery.h"

namespace engine {

std::vector<SceneObject*> LayoutGroup::LayoutChildren() const {
    std::vector<SceneObject*> out;
    SceneObject* self = GetGameObject();
    if (!self) return out;
    for (const auto& child : self->Children()) {
        if (!child->ActiveSelf() || child->IsDestroying() || !child->GetTransform().HasRect()) continue;
        if (auto* element = FindLive<LayoutElement>(child.get()); element && element->ignoreLayout) continue;
        out.push_back(child.get());
    }
    return out;
}

void LayoutGroup::Fields(FieldBinder& b) {
    b("padding", padding);
    b("childAlignment", childAlignment);
}

// Relies on the enum's row-by-row order, three per row. MiddleRight is 5, so x gives 5 % 3 = 2, or
// 1.0, and y gives 5 / 3 = 1, or 0.5.
float LayoutGroup::AlignFactor(int axis) const {
    int value = static_cast<int>(childAlignment);
    return 0.5f * static_cast<float>(axis == 0 ? value % 3 : value / 3);
}

// With both anchors at one point, the size delta is the size itself. At position 10, size 100 and
// pivot 0.5, x becomes 60 and y becomes -60, since y points up while positions count down from the
// top. The other axis is written back as read.
void LayoutGroup::Place(SceneObject* child, int axis, float position, float size) {
    Transform& t = child->GetTransform();
    Vec2 anchorMin = t.AnchorMin(), anchorMax = t.AnchorMax(), sizeDelta = t.SizeDelta();
    Vec2 anchored = t.AnchoredPosition(), pivot = t.Pivot();
    if (axis == 0) {
        anchorMin.x = anchorMax.x = 0;
        sizeDelta.x = size;
        anchored.x = position + pivot.x * size;
    } else {
        anchorMin.y = anchorMax.y = 1;
        sizeDelta.y = size;
        anchored.y = -(position + (1 - pivot.y) * size);
    }
    t.SetAnchors(anchorMin, anchorMax);
    t.SetSizeDelta(sizeDelta);
    t.SetAnchoredPosition(anchored);
}

std::vector<float> LayoutGroup::Inputs(LayoutContext& context, const std::vector<SceneObject*>& children) const {
    std::vector<float> inputs = Settings();
    Vec2 size = GetTransform().Size();
    inputs.insert(inputs.end(), {size.x, size.y, padding.left, padding.right, padding.top, padding.bottom,
                                 static_cast<float>(childAlignment)});
    for (SceneObject* child : children) {
        LayoutSizes s = context.SizesOf(child);
        Vec2 pivot = child->GetTransform().Pivot();
        // Both axes' sizes: a change on either one lays out both, as a person
        // would expect of "the list changed".
        Vec2 current = child->GetTransform().Size();
        inputs.insert(inputs.end(), {context.UsedSize(child), s.min, s.preferred, s.flexible, pivot.x, pivot.y,
                                     current.x, current.y});
    }
    return inputs;
}

// Stores the new state even when nothing changed, so a second call in the same pass returns false.
// The first call returns true, since the stored list starts empty. Child pointers are compared in
// order, so reordering counts as a change.
bool LayoutGroup::InputsChanged(LayoutContext& context) {
    int axis = context.Axis();
    auto children = LayoutChildren();
    std::vector<float> inputs = Inputs(context, children);
    std::vector<const SceneObject*> ids(children.begin(), children.end());
    bool changed = inputs != lastInputs[axis] || ids != lastChildren[axis];
    lastInputs[axis] = std::move(inputs);
    lastChildren[axis] = std::move(ids);
    return changed;
}

void LayoutGroup::RecordInputs(LayoutContext& context) {
    auto children = LayoutChildren();
    lastInputs[context.Axis()] = Inputs(context, children);
    lastChildren[context.Axis()].assign(children.begin(), children.end());
}

} // namespace engine
