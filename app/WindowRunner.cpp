#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PointerSink.h"
#include "engine/platform/sdl/Clipboard.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/WindowRenderer.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"

namespace zavrel {
namespace {

// Long stalls (a dragged window, a breakpoint) must not fling the game ahead.
constexpr double MaxStep = 0.1;
constexpr double PacedFrame = 1.0 / 60.0;
constexpr double UnsyncedFrame = 1.0 / 250.0;

// The UI's router queues what the player does; it handles it in the frame's
// input step.
class RouterSink : public engine::IPointerSink {
public:
    explicit RouterSink(engine::InputRouter& router) : router(router) {}

    void OnPointerDown(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerDown, p); }
    void OnPointerUp(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerUp, p); }
    void OnPointerMove(engine::Vec2 p) override { Post(engine::InputEvent::Type::PointerMove, p); }
    void OnWheel(float amount) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Wheel;
        e.position = pointer;
        e.wheel = {0, amount};
        router.Post(std::move(e));
    }
    void OnTextInput(const std::string& text) override {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Text;
        e.text = text;
        router.Post(std::move(e));
    }
    void OnKey(int sdlKey) override {
        engine::InputEvent e;
        SDL_Keymod mods = SDL_GetModState();
        if ((sdlKey == SDLK_v && (mods & KMOD_CTRL)) || (sdlKey == SDLK_INSERT && (mods & KMOD_SHIFT))) {
            e.type = engine::InputEvent::Type::Paste;
            e.text = engine::GetClipboardText();
            router.Post(std::move(e));
            return;
        }
        e.type = engine::InputEvent::Type::Key;
        switch (sdlKey) {
        case SDLK_BACKSPACE: e.key = engine::Key::Backspace; break;
        case SDLK_DELETE: e.key = engine::Key::Delete; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: e.key = engine::Key::Enter; break;
        case SDLK_ESCAPE: e.key = engine::Key::Escape; break;
        case SDLK_TAB: e.key = engine::Key::Tab; break;
        case SDLK_LEFT: e.key = engine::Key::Left; break;
        case SDLK_RIGHT: e.key = engine::Key::Right; break;
        case SDLK_HOME: e.key = engine::Key::Home; break;
        case SDLK_END: e.key = engine::Key::End; break;
        default: return;
        }
        router.Post(std::move(e));
    }

private:
    void Post(engine::InputEvent::Type type, engine::Vec2 p) {
        pointer = p;
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        router.Post(std::move(e));
    }

    engine::InputRouter& router;
    engine::Vec2 pointer;
};

// Closing or quitting the app arrives here; pointer and keys go to `sink`.
void PollEvents(engine::Engine& engine, engine::WindowRenderer& window, const engine::DrawList& shown,
                engine::IPointerSink& sink) {
    engine::PointerMapping mapping{window.WindowSize(), window.OutputSize(), shown.canvasSize};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            engine.Quit();
        } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == window.WindowId()) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) engine.SetFocus(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine.SetFocus(false);
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE) engine.Quit();
        } else {
            engine::ForwardInputEvent(event, mapping, sink);
        }
    }
}

} // namespace

bool WantsWindow(const Options& options) {
    if (options.headless) return false;
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

const engine::DrawList& FrameList(engine::Engine& engine) { return engine::UISystem::Of(engine).LastDrawList(); }

WindowRunResult RunInWindow(engine::Engine& engine, const Options& options, const std::function<bool()>& finished) {
    auto window = engine::WindowRenderer::Open("Zavrel", 450, 800);
    if (!window) return WindowRunResult::NoWindow;

    engine::UISystem& ui = engine::UISystem::Of(engine);
    RouterSink toUi(ui.Input());
    const engine::DrawList* shown = &FrameList(engine);

    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 previous = SDL_GetPerformanceCounter();
    double step = PacedFrame;
    while (!engine.QuitRequested() && !finished()) {
        // Read before the frame, so its input step already sees them.
        engine::IPointerSink* sink = engine::GetPointerSink();
        PollEvents(engine, *window, *shown, sink ? *sink : toUi);
        if (engine.QuitRequested()) break;
        // The canvas scalers fit the drawable, which may have been resized.
        ui.SetScreenSize(window->OutputSize());
        engine.Step(step);
        shown = &FrameList(engine);
        window->Render(*shown);
        window->Present();

        Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = static_cast<double>(now - previous) / frequency;
        // No display sync to wait on (or one that does not wait): do not spin
        // a core at thousands of frames.
        if ((!window->VSync() || elapsed < UnsyncedFrame) && elapsed < PacedFrame) {
            SDL_Delay(static_cast<Uint32>((PacedFrame - elapsed) * 1000.0));
            now = SDL_GetPerformanceCounter();
            elapsed = static_cast<double>(now - previous) / frequency;
        }
        previous = now;
        step = std::clamp(elapsed, 0.0, MaxStep);
    }

    if (!options.screenshot.empty() && !window->SaveScreenshot(options.screenshot))
        return WindowRunResult::ScreenshotFailed;
    return WindowRunResult::Finished;
}

} // namespace zavrel
