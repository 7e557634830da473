/*
 * Computes a list container's height from its children and writes it to the target rectangle,
 * leaving the width alone. SetHeight drives the rest: SetRects gathers the children, inactive,
 * dying and layout-ignoring ones are dropped, and the remainder is summed by row for a grid or by
 * child for a vertical group. Nothing here watches for changes, so the height stays as it was
 * until SetHeight runs again.
 */
#include "game/ui/UIContentHeightFitter.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"

namespace {

bool IgnoresLayout(const engine::SceneObject* child) {
    for (auto* element : child->GetComponents<engine::LayoutElement>()) {
        if (element->Enabled() && !element->IsDestroying() && element->ignoreLayout) return true;
    }
    return false;
}

} // namespace

void UIContentHeightFitter::SetRects() {
    rects.clear();
    for (const auto& child : GetGameObject()->Children()) {
        if (child->GetTransform().HasRect()) rects.emplace_back(child.get());
    }
}

void UIContentHeightFitter::SetText(engine::SceneObject* re) {
    auto* text = re->GetComponent<engine::Text>();
    if (!text) return;
    engine::Transform& t = re->GetTransform();
    t.SetSize({t.Size().x, text->PreferredHeight()});
}

void UIContentHeightFitter::SetHeight() {
    SetRects();
    std::vector<engine::SceneObject*> counted;
    for (const auto& handle : rects) {
        engine::SceneObject* child = handle.Get();
        if (child && child->ActiveSelf() && !child->IsDestroying() && !IgnoresLayout(child)) counted.push_back(child);
    }
    float h = 0;
    if (engine::GridLayoutGroup* g = grid.Get()) {
        int n = static_cast<int>(counted.size());
        // A column count below one would divide by zero; one column is meant.
        int columns = std::max(1, g->constraintCount);
        // Rounds up so a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 =
        // 3 rows.
        int rows = (n + columns - 1) / columns;
        h = rows > 0 ? rows * (g->cellSize.y + g->spacing.y) - g->spacing.y + g->padding.top + g->padding.bottom : 0;
    }
    if (engine::VerticalLayoutGroup* v = vertical.Get()) {
        for (engine::SceneObject* child : counted) {
            // Text must be resized first, because the next line reads the child's height.
            SetText(child);
            h += child->GetTransform().Size().y + v->spacing;
        }
        // Takes back the gap added after the last child: three children of 40 with spacing 10 sum
        // to 150, then 140 plus padding. An empty list gets no padding.
        if (!counted.empty()) h += v->padding.top + v->padding.bottom - v->spacing;
    }
    if (auto* element = GetComponent<engine::LayoutElement>(); element && element->minHeight > 0)
        h = std::max(h, element->minHeight);
    engine::SceneObject* target = rect ? rect.Get() : GetGameObject();
    engine::Transform& t = target->GetTransform();
    t.SetSize({t.Size().x, h});
}

void UIContentHeightFitter::Fields(engine::FieldBinder& b) {
    b("vertical", vertical);
    b("grid", grid);
    b("rects", rects);
    b("rect", rect);
}
