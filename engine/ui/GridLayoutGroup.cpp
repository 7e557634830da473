/*
 * Measures and places children in equal cells, one axis per call. CalcSizes reports the size the
 * grid wants and SetLayout positions the children; both take their columns from ColumnCount. The
 * vertical pass reads the current width to count columns, so the width must be settled before it
 * runs.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutContext.h"

namespace engine {
namespace {
// Rounds up: 7 children in rows of 3 need 3 rows. A divisor of zero or less gives 0.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }
// Gaps lie only between cells: 3 cells of 100 with a gap of 10 span 320.
float Span(int cells, float cell, float gap) { return cells <= 0 ? 0 : cells * cell + (cells - 1) * gap; }
} // namespace

int GridLayoutGroup::ColumnCount(int count, float width) const {
    int fixed = std::max(1, constraintCount);
    int columns = 1;
    switch (constraint) {
    case Constraint::FixedColumnCount: columns = fixed; break;
    case Constraint::FixedRowCount: columns = std::max(1, CeilDiv(count, fixed)); break;
    case Constraint::Flexible: {
        float step = cellSize.x + spacing.x;
        // One spacing is added because n cells have n - 1 gaps, and the small extra keeps rounding
        // from losing a column that fits exactly. Width 320 without padding, cells of 100 and
        // spacing 10 give 330.001 / 110, so 3 columns.
        float room = width - padding.Horizontal() + spacing.x + 0.001f;
        columns = step > 0 ? std::max(1, static_cast<int>(std::floor(room / step))) : 1;
        break;
    }
    }
    return columns;
}

LayoutSizes GridLayoutGroup::CalcSizes(LayoutContext& context) {
    int n = static_cast<int>(LayoutChildren().size());
    LayoutSizes s;
    if (context.Axis() == 0) {
        int preferred = 0, min = 0;
        if (constraint == Constraint::Flexible) {
            // A flexible grid prefers a near-square shape, so 10 children ask for 4 columns, yet
            // it can shrink to a single one.
            preferred = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
            min = n > 0 ? 1 : 0;
        } else {
            // The width passed is 0 because the fixed constraints do not look at it.
            preferred = min = ColumnCount(n, 0);
        }
        s.min = padding.Horizontal() + Span(min, cellSize.x, spacing.x);
        s.preferred = padding.Horizontal() + Span(preferred, cellSize.x, spacing.x);
    } else {
        int columns = ColumnCount(n, GetTransform().Size().x);
        int rows = constraint == Constraint::FixedRowCount ? std::max(1, constraintCount) : CeilDiv(n, columns);
        s.min = s.preferred = padding.Vertical() + Span(rows, cellSize.y, spacing.y);
    }
    return s;
}

void GridLayoutGroup::SetLayout(LayoutContext& context, bool forced) {
    int axis = context.Axis();
    auto children = LayoutChildren();
    bool changed = InputsChanged(context);
    if ((!changed && !forced) || children.empty()) return;

    int n = static_cast<int>(children.size());
    Vec2 size = GetTransform().Size();
    // Capping at the child count makes alignment work on the columns in use, not on empty ones.
    // The early return above guarantees n is at least 1, which keeps the clamp bounds in order.
    int columns = std::clamp(ColumnCount(n, size.x), 1, n);
    int rows = CeilDiv(n, columns);
    float cell = AxisOf(cellSize, axis), gap = AxisOf(spacing, axis);
    float block = axis == 0 ? Span(columns, cell, gap) : Span(rows, cell, gap);
    float inner = AxisOf(size, axis) - (axis == 0 ? padding.Horizontal() : padding.Vertical());
    float start = (axis == 0 ? padding.left : padding.top) + (inner - block) * AlignFactor(axis);
    for (int i = 0; i < n; ++i) {
        // With 3 columns, child 4 lands in column 1 and row 1, counting from 0.
        int index = axis == 0 ? i % columns : i / columns;
        Place(children[static_cast<std::size_t>(i)], axis, start + index * (cell + gap), cell);
    }
}

std::vector<float> GridLayoutGroup::Settings() const {
    return {cellSize.x,
            cellSize.y,
            spacing.x,
            spacing.y,
            static_cast<float>(constraint),
            static_cast<float>(constraintCount)};
}

void GridLayoutGroup::Fields(FieldBinder& b) {
    LayoutGroup::Fields(b);
    b("cellSize", cellSize);
    b("spacing", spacing);
    b("constraint", constraint);
    b("constraintCount", constraintCount);
}

} // namespace engine
