/*
 * Measures and places a row or column of children, one axis per call. CalcSizes adds the children
 * up along the stacking axis and takes the largest across it; SetLayout turns the same figures
 * into positions. Both go through ChildSizes, so measuring and placing agree on what a child
 * needs.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutContext.h"

namespace engine {

// On an uncontrolled axis the size in use serves as both minimum and preferred, so the child is
// never asked to shrink. Force-expanding raises the flexible weight to at least 1 and keeps a
// larger one.
LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(LayoutContext& context, SceneObject* child) const {
    int axis = context.Axis();
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool force = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes s;
    if (control) {
        s = context.SizesOf(child);
    } else {
        s.min = s.preferred = context.UsedSize(child);
    }
    if (force) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

LayoutSizes HorizontalOrVerticalLayoutGroup::CalcSizes(LayoutContext& context) {
    int axis = context.Axis();
    bool along = axis == (vertical ? 1 : 0);
    float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
    auto children = LayoutChildren();
    LayoutSizes total{pad, pad, 0};
    for (SceneObject* child : children) {
        LayoutSizes s = ChildSizes(context, child);
        if (along) {
            // Adds one gap per child; the surplus gap comes off after the loop.
            total.min += s.min + spacing;
            total.preferred += s.preferred + spacing;
            total.flexible += s.flexible;
        } else {
            // The padding goes inside the comparison because the total already starts at the
            // padding.
            total.min = std::max(total.min, s.min + pad);
            total.preferred = std::max(total.preferred, s.preferred + pad);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    if (along && !children.empty()) {
        total.min -= spacing;
        total.preferred -= spacing;
    }
    return total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(LayoutContext& context, bool forced) {
    int axis = context.Axis();
    bool along = axis == (vertical ? 1 : 0);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool force = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    auto children = LayoutChildren();
    bool changed = InputsChanged(context);
    if (!changed && !forced) return;

    float start = axis == 0 ? padding.left : padding.top;
    float inner = AxisOf(GetTransform().Size(), axis) - (axis == 0 ? padding.Horizontal() : padding.Vertical());
    float align = AlignFactor(axis);

    if (!along) {
        for (SceneObject* child : children) {
            LayoutSizes s = ChildSizes(context, child);
            float size = s.preferred;
            // Across the stack, a flexible child fills the inner size but never goes below its
            // minimum. Others stay between minimum and preferred: with 50 and 100, an inner size
            // of 80 gives 80 and one of 200 gives 100.
            if (control) size = s.flexible > 0 ? std::max(s.min, inner) : std::clamp(inner, s.min, s.preferred);
            Place(child, axis, start + (inner - size) * align, size);
        }
        return;
    }

    std::size_t n = children.size();
    std::vector<LayoutSizes> s(n);
    float totalMin = 0, totalPreferred = 0, totalFlexible = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = ChildSizes(context, children[i]);
        totalMin += s[i].min;
        totalPreferred += s[i].preferred;
        totalFlexible += s[i].flexible;
    }
    float gaps = n > 1 ? spacing * static_cast<float>(n - 1) : 0;
    // `size` is the length a child gets, `slot` the length it takes up in the stack; they differ
    // only when an uncontrolled group spreads its children.
    std::vector<float> size(n), slot(n);
    for (std::size_t i = 0; i < n; ++i) size[i] = s[i].preferred;
    if (control) {
        float room = inner - gaps;
        if (room >= totalPreferred) {
            if (totalFlexible > 0) {
                // Spare room is shared by flexible weight: with room 300, two children preferring
                // 100 and weights 1 and 3, the spare 100 makes them 125 and 175.
                for (std::size_t i = 0; i < n; ++i) size[i] += (room - totalPreferred) * s[i].flexible / totalFlexible;
            }
        } else {
            // Short of room: shrink from preferred toward minimum sizes together.
            float t =
                totalPreferred > totalMin ? std::clamp((room - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f) : 0;
            // With minimums totalling 100, preferred sizes totalling 200 and room 150, t is 0.5
            // and each child stops halfway. Below the total minimum t is 0, so children keep their
            // minimums and overflow.
            for (std::size_t i = 0; i < n; ++i) size[i] = s[i].min + (s[i].preferred - s[i].min) * t;
        }
        slot = size;
    } else {
        slot = size;
        float extra = inner - gaps - totalPreferred;
        // Sizes stay as they are here; spare room only widens the slots, by an equal share each.
        if (force && extra > 0 && n > 0) {
            for (auto& v : slot) v += extra / static_cast<float>(n);
        }
    }
    float block = gaps;
    for (float v : slot) block += v;
    // A block too long for the inner size starts at the padding edge, so it runs over at the far
    // end only.
    float position = start + (block < inner ? (inner - block) * align : 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Aligns the child inside its slot: a size of 50 in a slot of 80 with a factor of 0.5
        // moves in by 15.
        Place(children[i], axis, position + (slot[i] - size[i]) * align, size[i]);
        position += slot[i] + spacing;
    }
}

std::vector<float> HorizontalOrVerticalLayoutGroup::Settings() const {
    return {spacing,
            vertical ? 1.0f : 0.0f,
            childControlWidth ? 1.0f : 0.0f,
            childControlHeight ? 1.0f : 0.0f,
            childForceExpandWidth ? 1.0f : 0.0f,
            childForceExpandHeight ? 1.0f : 0.0f};
}

void HorizontalOrVerticalLayoutGroup::Fields(FieldBinder& b) {
    LayoutGroup::Fields(b);
    b("spacing", spacing);
    b("childControlWidth", childControlWidth);
    b("childControlHeight", childControlHeight);
    b("childForceExpandWidth", childForceExpandWidth);
    b("childForceExpandHeight", childForceExpandHeight);
}

} // namespace engine
