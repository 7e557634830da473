#pragma once
#include <memory>
#include <string>

#include "engine/ui/DrawList.h"

namespace engine {

class AssetStore;

// Decodes PNG or SVG bytes to straight RGBA. SVGs are rasterised at their
// own width and height times `svgScale`. Throws on a broken file.
std::shared_ptr<Picture> DecodePicture(const std::string& bytes, const std::string& path, float svgScale = 1);

// Lets `store.Load<Picture>("CashOutCards/visa")` find "visa.svg", then "visa.png".
void RegisterPictureLoader(AssetStore& store, float svgScale = 1);

} // namespace engine
