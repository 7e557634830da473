/*
 * Lays out a UI tree in two top-down walks, first along x and then along y, each with its own
 * context and size cache. At each object a fitter first sets the object's own size, then a group
 * places the children, and then the walk goes down to those children. Both steps ask SizesOf for
 * sizes. Change records and dirty flags are settled only after both walks are done.
 */
#include "engine/ui/LayoutContext.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIQuery.h"

namespace engine {

LayoutSizes LayoutContext::SizesOf(SceneObject* object) {
    if (auto it = sizes.find(object); it != sizes.end()) return it->second;
    LayoutSizes s;
    if (auto* group = FindLive<LayoutGroup>(object)) {
        s = group->CalcSizes(*this);
    } else if (auto* text = FindLive<Text>(object)) {
        s.preferred = axis == 0 ? text->PreferredWidth() : text->PreferredHeight();
    } else if (auto* image = FindLive<Image>(object); image && image->GetPicture()) {
        s.preferred = static_cast<float>(axis == 0 ? image->GetPicture()->width : image->GetPicture()->height);
    }
    if (auto* element = FindLive<LayoutElement>(object)) {
        float min = axis == 0 ? element->minWidth : element->minHeight;
        float preferred = axis == 0 ? element->preferredWidth : element->preferredHeight;
        float flexible = axis == 0 ? element->flexibleWidth : element->flexibleHeight;
        if (min >= 0) s.min = min;
        if (preferred >= 0) s.preferred = preferred;
        if (flexible >= 0) s.flexible = flexible;
    }
    // A minimum of 50 with a preferred size of 30 gives a preferred size of 50, so callers can
    // rely on preferred being at least min.
    s.preferred = std::max(s.preferred, s.min);
    sizes.emplace(object, s);
    return s;
}

// Apply reaches a child only after its parent's group has run, so the child's rectangle may still
// hold its old size; a constrained fitter's result is therefore worked out ahead.
float LayoutContext::UsedSize(SceneObject* child) {
    if (auto* fitter = FindLive<ContentSizeFitter>(child)) {
        FitMode mode = fitter->ModeFor(axis);
        if (mode == FitMode::MinSize) return SizesOf(child).min;
        if (mode == FitMode::PreferredSize) return SizesOf(child).preferred;
    }
    return AxisOf(child->GetTransform().Size(), axis);
}

void LayoutContext::Apply(SceneObject* object, bool forced, std::vector<ScrollRect*>* scrolls,
                          std::vector<Component*>& visited) {
    // Returning here skips the whole subtree, whose dirty flags then stay set for a later run.
    if (!object->ActiveInHierarchy() || object->IsDestroying()) return;
    if (auto* fitter = FindLive<ContentSizeFitter>(object)) {
        FitMode mode = fitter->ModeFor(axis);
        if (mode != FitMode::Unconstrained) {
            LayoutSizes s = SizesOf(object);
            Transform& t = object->GetTransform();
            Vec2 size = t.Size();
            float target = mode == FitMode::MinSize ? s.min : s.preferred;
            if (AxisOf(size, axis) != target) {
                SetAxis(size, axis, target);
                t.SetSize(size);
            }
        }
        // The flag is passed down, so one dirty fitter or group forces every group visited below
        // it.
        forced = forced || fitter->dirty;
        visited.push_back(fitter);
    }
    if (auto* group = FindLive<LayoutGroup>(object)) {
        forced = forced || group->dirty;
        group->SetLayout(*this, forced);
        visited.push_back(group);
    }
    // The x walk passes null, so each scroll view is listed once.
    if (scrolls) {
        if (auto* scroll = FindLive<ScrollRect>(object)) scrolls->push_back(scroll);
    }
    // By index: layout code never adds or removes children, but stay safe.
    for (std::size_t i = 0; i < object->ChildCount(); ++i) Apply(object->Child(i), forced, scrolls, visited);
}

std::vector<ScrollRect*> LayoutContext::Run(SceneObject* root) {
    std::vector<ScrollRect*> scrolls;
    std::vector<Component*> visited;
    LayoutContext x(0), y(1);
    x.Apply(root, false, nullptr, visited);
    y.Apply(root, false, &scrolls, visited);
    // Sizes along x never depend on y, so x's worked-out sizes still hold.
    for (Component* c : visited) {
        if (auto* group = dynamic_cast<LayoutGroup*>(c)) group->RecordInputs(x);
    }
    // Cleared after both walks, because the y walk must still see a flag that forced the x walk.
    for (Component* c : visited) {
        if (auto* fitter = dynamic_cast<ContentSizeFitter*>(c)) fitter->dirty = false;
        if (auto* group = dynamic_cast<LayoutGroup*>(c)) group->dirty = false;
    }
    return scrolls;
}

} // namespace engine
