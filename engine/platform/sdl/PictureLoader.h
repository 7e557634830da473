#pragma once
#include <memory>
#include <string>

#include "engine/ui/DrawList.h"

namespace engine {

class AssetStore;

// The largest side a decoded picture may have: what every renderer the game
// runs on can hold as one texture, and far past anything the screen draws.
inline constexpr int MaxPictureSide = 4096;

// Decodes PNG or SVG bytes to straight RGBA. SVGs are rasterised at their
// own width and height times `svgScale`. Throws on a broken file, and on one
// that would decode larger than MaxPictureSide on a side (checked before any
// pixel is allocated).
std::shared_ptr<Picture> DecodePicture(const std::string& bytes, const std::string& path, float svgScale = 1);

// Lets `store.Load<Picture>("CashOutCards/visa")` find "visa.svg", then "visa.png".
void RegisterPictureLoader(AssetStore& store, float svgScale = 1);

} // namespace engine
