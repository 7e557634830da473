/*
 * Draws a DrawList into a surface in memory with SDL's software renderer, from which single pixels
 * or a PNG can be read back. Surface, renderer and drawer are made in that order, each needing the
 * one before, and are destroyed in reverse. If the renderer cannot be made, the error is logged,
 * Render does nothing and SaveScreenshot returns false.
 */
#include "engine/platform/sdl/OffscreenRenderer.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/sdl/Screenshot.h"
#include "engine/platform/sdl/SdlDrawer.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer(int width, int height, std::string fontPath) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("Cannot draw offscreen: ") + SDL_GetError());
        return;
    }
    // Pictures and text go straight onto the surface; fills and the rest through the renderer.
    drawer = std::make_unique<SdlDrawer>(renderer, std::move(fontPath), surface);
}

OffscreenRenderer::~OffscreenRenderer() {
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
}

void OffscreenRenderer::Render(const DrawList& list) {
    if (!renderer) return;
    drawer->Draw(list, OutputSize());
    // The software renderer batches; this makes the surface hold the frame.
    SDL_RenderFlush(renderer);
}

void OffscreenRenderer::ForgetLastFrame() {
    if (drawer) drawer->ForgetLastFrame();
}

bool OffscreenRenderer::SaveScreenshot(const std::string& path) { return renderer && SaveSurfaceAsPng(surface, path); }

Vec2 OffscreenRenderer::OutputSize() const {
    return surface ? Vec2{static_cast<float>(surface->w), static_cast<float>(surface->h)} : Vec2{};
}

OffscreenRenderer::Rgba OffscreenRenderer::PixelAt(int x, int y) const {
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {};
    // pitch is the length of a row in bytes and may include padding, so the row is found in bytes
    // before it is read as 32-bit pixels.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Rgba c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

OffscreenRenderer::Rgba OffscreenRenderer::PixelAtCanvas(Vec2 canvas) const {
    Vec2 p = LastViewport().CanvasToScreen(canvas);
    // floor keeps a point just outside out: -0.5 becomes -1, where a plain cast would give 0.
    return PixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

const CanvasViewport& OffscreenRenderer::LastViewport() const {
    // Static because a reference to it is returned.
    static const CanvasViewport none;
    return drawer ? drawer->LastViewport() : none;
}

} // namespace engine
