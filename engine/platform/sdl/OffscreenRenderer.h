#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class SdlDrawer;

// Draws into a surface in memory with SDL's software renderer: no window,
// display or video driver needed. Headless runs, tests and benchmarks use it.
class OffscreenRenderer : public IRenderer {
public:
    // Empty `fontPath`: DefaultFontPath().
    explicit OffscreenRenderer(int width = 720, int height = 1280, std::string fontPath = {});
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // False when the surface or renderer could not be made (logged).
    bool Ok() const { return renderer != nullptr; }

    void Render(const DrawList& list) override;
    bool SaveScreenshot(const std::string& path) override;
    Vec2 OutputSize() const override;

    struct Rgba {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Rgba&) const = default;
    };
    // A pixel of the last frame, from the top-left; transparent black outside.
    Rgba PixelAt(int x, int y) const;
    // The pixel under a canvas point of the last frame.
    Rgba PixelAtCanvas(Vec2 canvas) const;
    // Where the canvas sat in the last frame.
    const CanvasViewport& LastViewport() const;
    const SdlDrawer& Drawer() const { return *drawer; }
    // The last frame's pixels (ARGB8888); null when there is no surface.
    const SDL_Surface* Pixels() const { return renderer ? surface : nullptr; }
    // The next frame is drawn whole, not only where it differs from this one.
    void ForgetLastFrame();

private:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlDrawer> drawer;
};

} // namespace engine
