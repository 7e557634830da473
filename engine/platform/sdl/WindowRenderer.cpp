/*
 * Owns an SDL window with its renderer and draws frames into it through an SdlDrawer. Open builds
 * the object step by step and returns null at the first failure, leaving the destructor to release
 * just what was made. Render draws a list and keeps a copy, Present shows the frame, and
 * SaveScreenshot draws the kept copy again. Open also sets the current renderer info and the
 * system clipboard, which the destructor resets.
 */
#include "engine/platform/sdl/WindowRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/sdl/Screenshot.h"
#include "engine/platform/sdl/SdlClipboard.h"
#include "engine/platform/sdl/SdlDrawer.h"
#include "engine/platform/sdl/SdlRendererInfo.h"

namespace engine {

std::unique_ptr<WindowRenderer> WindowRenderer::Open(const std::string& title, int width, int height,
                                                     std::string fontPath) {
    std::unique_ptr<WindowRenderer> w(new WindowRenderer());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Warning(std::string("No window: SDL video did not start: ") + SDL_GetError());
        return nullptr;
    }
    // Set only once SDL has started, so the destructor's quit is always paired with a successful
    // start.
    w->videoStarted = true;
    // With no reachable display SDL falls back to drivers nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy" || name == "evdev") {
        Log::Warning("No window: no display answered (SDL video driver '" + name + "')");
        return nullptr;
    }

    // Keep the portrait shape but never open taller than the screen.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // One factor for both sides keeps the shape. A 1080 x 1920 request on a usable area of
        // 1920 x 1040 gives 988 / 1920, about 0.515, and opens at 556 x 988. If the bounds cannot
        // be read, the requested size stands.
        float fit = std::min({1.0f, usable.w * 0.95f / width, usable.h * 0.95f / height});
        width = std::max(1, static_cast<int>(std::lround(width * fit)));
        height = std::max(1, static_cast<int>(std::lround(height * fit)));
    }
    w->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window) {
        Log::Warning(std::string("No window: ") + SDL_GetError());
        return nullptr;
    }
    w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The software renderer is the fallback, asked for without vsync.
    if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer) {
        Log::Warning(std::string("No window: no renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->renderer, &info);
    // Read back from the renderer instead of assumed from the request, because callers pace frames
    // themselves when this is false.
    w->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Info("Window open on " + name + ", drawing with " + (info.name ? info.name : "?") +
              (w->vsync ? " (vsync)" : ""));
    w->drawer = std::make_unique<SdlDrawer>(w->renderer, std::move(fontPath));
    SetCurrentRendererInfo(QueryRendererInfo(w->renderer));
    // Copy and paste reach the desktop while the window is open.
    SetSystemClipboard(&w->clipboard);
    return w;
}

WindowRenderer::~WindowRenderer() {
    // The drawer was made on the renderer and the renderer on the window, so they are released in
    // the reverse order.
    drawer.reset();
    // Once Open has a renderer it can no longer fail, so this is true only if the two settings
    // were made. A failed Open thus leaves those of another window alone.
    if (renderer) {
        SetCurrentRendererInfo({});
        SetSystemClipboard(nullptr);
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowRenderer::Render(const DrawList& list) {
    lastList = list;
    drawer->Draw(list, OutputSize());
}

void WindowRenderer::Present() { SDL_RenderPresent(renderer); }

bool WindowRenderer::SaveScreenshot(const std::string& path) {
    // After presenting, the back buffer's contents are undefined: draw the
    // last frame again and read it before it is shown.
    drawer->Draw(lastList, OutputSize());
    return SaveRendererAsPng(renderer, path);
}

Vec2 WindowRenderer::OutputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 WindowRenderer::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

std::uint32_t WindowRenderer::WindowId() const { return SDL_GetWindowID(window); }

const CanvasViewport& WindowRenderer::LastViewport() const { return drawer->LastViewport(); }

bool WindowRenderer::SetFullScreen(bool on) {
    // Asking for the state the window is already in succeeds without a call to SDL.
    if (on == IsFullScreen()) return true;
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("The window cannot ") + (on ? "fill the screen: " : "leave full screen: ") +
                     SDL_GetError());
        return false;
    }
    return true;
}

// The desktop full-screen flag contains this bit, so one test covers both kinds of full screen.
bool WindowRenderer::IsFullScreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

bool WindowRenderer::Shown() const {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void WindowRenderer::SetIcon(const Picture& picture) {
    // A 32 x 32 picture needs 4096 bytes. With a negative side this number is meaningless, but the
    // next line rejects such a picture before comparing it.
    const std::size_t bytes = static_cast<std::size_t>(picture.width) * picture.height * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < bytes) return;
    // SDL copies the pixels, so the surface may borrow them.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.pixels.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning(std::string("No window icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    // Frees only the surface; the borrowed pixels still belong to `picture`.
    SDL_FreeSurface(surface);
}

} // namespace engine
