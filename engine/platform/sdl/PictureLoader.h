#pragma once
#include <memory>
#include <string>

#include "engine/ui/DrawList.h"

struct SDL_Surface;

namespace engine {

class AssetStore;

// The largest side a decoded picture may have: what every renderer the game
// runs on can hold as one texture, and far past anything the screen draws.
inline constexpr int MaxPictureSide = 4096;

// Decodes PNG or SVG bytes to straight RGBA at once. SVGs are rasterised at
// their own width and height times `svgScale`. Throws on a broken file, and
// on one that would decode larger than MaxPictureSide on a side (checked
// before any pixel is allocated).
std::shared_ptr<Picture> DecodePicture(const std::string& bytes, const std::string& path, float svgScale = 1);

// The picture of a file, decoded only when a renderer first draws it: an
// SVG keeps its text and takes its size (times `svgScale`) from its <svg>
// element; a PNG is small and decoded at once. Throws as DecodePicture does
// on what is plainly broken or too large.
std::shared_ptr<Picture> LoadPicture(std::string bytes, const std::string& path, float svgScale = 1);

// The pixels of `picture` as a new RGBA32 surface (the caller frees it):
// decoded at `width` x `height` from its source (the surface may come out a
// pixel off when the SVG does not scale evenly), else a copy of its own
// pixels at its own size. Null when there is nothing to decode; throws when
// the file does not decode.
SDL_Surface* DecodeSurface(const Picture& picture, int width, int height);

// Whether `picture` is an SVG rasterised when drawn: DecodeSurface then
// needs nothing but the picture, and may run on several threads at once.
bool RasterisedFromSvg(const Picture& picture);

// Lets `store.Load<Picture>("CashOutCards/visa")` find "visa.svg", then
// "visa.png". SVGs are decoded when first drawn (LoadPicture).
void RegisterPictureLoader(AssetStore& store, float svgScale = 1);

} // namespace engine
