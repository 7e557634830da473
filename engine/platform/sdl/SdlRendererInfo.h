#pragma once
#include "engine/platform/RendererInfo.h"

struct SDL_Renderer;

namespace engine {

// What an SDL renderer and, when it draws through OpenGL, its context report.
RendererInfo QueryRendererInfo(SDL_Renderer* renderer);

} // namespace engine
