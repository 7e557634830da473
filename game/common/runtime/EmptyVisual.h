#pragma once
#include <vector>

#include "engine/ui/Graphic.h"

namespace KestinCommon {

// Draws nothing but still catches the pointer over its rectangle: an
// invisible tap area.
class EmptyVisual : public engine::Graphic {
public:
    void AddDrawItems(const engine::Affine2D&, std::vector<engine::DrawItem>&) const override {}
};

} // namespace KestinCommon
