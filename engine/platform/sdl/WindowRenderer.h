#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/sdl/SdlClipboard.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

class SdlDrawer;

// A resizable, high-DPI aware window showing the canvas letterboxed.
class WindowRenderer : public IRenderer {
public:
    // Null (logged) when SDL video does not start or no window or renderer
    // can be made. `width` x `height` in screen points, shrunk to fit the
    // display. Empty `fontPath`: DefaultFontPath().
    static std::unique_ptr<WindowRenderer> Open(const std::string& title, int width, int height,
                                                std::string fontPath = {});
    ~WindowRenderer() override;
    WindowRenderer(const WindowRenderer&) = delete;
    WindowRenderer& operator=(const WindowRenderer&) = delete;

    // Keeps the list too, so a screenshot can draw it again.
    void Render(const DrawList& list) override;
    void Present() override;
    bool SaveScreenshot(const std::string& path) override;
    // Drawable pixels (more than the window's points on a high-DPI screen).
    Vec2 OutputSize() const override;
    // Screen points, what mouse events are measured in.
    Vec2 WindowSize() const;
    std::uint32_t WindowId() const;
    // Whether presenting waits for the display; if not, the caller paces frames.
    bool VSync() const { return vsync; }
    const CanvasViewport& LastViewport() const;

    // Fills the display (the desktop's resolution, no mode switch) or goes
    // back to the window it was. False (logged) when the system refuses.
    bool SetFullScreen(bool on);
    bool IsFullScreen() const;
    // Whether anything drawn could be seen: not minimised, not hidden.
    bool Shown() const;
    // What the window system shows for the window (title bar, task switcher).
    void SetIcon(const Picture& picture);

private:
    WindowRenderer() = default;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlDrawer> drawer;
    SdlClipboard clipboard;
    DrawList lastList;
    bool vsync = false;
    bool videoStarted = false;
};

} // namespace engine
