#pragma once
#include <vector>

#include "engine/scene/Transform.h"
#include "engine/ui/DrawList.h"

namespace engine {

// The part of `rect` an image with `fill` covers, as a polygon drawn as a fan
// of triangles from its first point (a radial fill's centre). Empty when
// nothing shows.
std::vector<Vec2> FillPolygon(const RectArea& rect, const FillSpec& fill);

} // namespace engine
