#pragma once
#include <string>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

// Writes the pixels as an opaque RGB PNG; false (logged) on failure.
bool SaveSurfaceAsPng(SDL_Surface* surface, const std::string& path);
// Reads back what `renderer` has drawn so far (before presenting) and writes it.
bool SaveRendererAsPng(SDL_Renderer* renderer, const std::string& path);

} // namespace engine
