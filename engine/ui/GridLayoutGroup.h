#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Lays children out in cells of one size, row by row from the top left.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns used for `count` children in a rectangle `width` wide.
    int ColumnCount(int count, float width) const;

    LayoutSizes CalcSizes(LayoutContext& context) override;
    void SetLayout(LayoutContext& context, bool forced) override;
    void Fields(FieldBinder& b) override;

protected:
    std::vector<float> Settings() const override;
};

template <>
struct EnumNames<GridLayoutGroup::Constraint> {
    static constexpr std::array<std::pair<std::string_view, GridLayoutGroup::Constraint>, 3> entries{{
        {"Flexible", GridLayoutGroup::Constraint::Flexible},
        {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
        {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount},
    }};
};

} // namespace engine
