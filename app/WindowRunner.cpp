#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/RouterSink.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/PointerSink.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/WindowRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"

namespace zavrel {
namespace {

// Long stalls (a dragged window, a breakpoint) must not fling the game ahead.
constexpr double MaxStep = 0.1;
constexpr double PacedFrame = 1.0 / 60.0;
constexpr double UnsyncedFrame = 1.0 / 250.0;
// A minimised or hidden window draws nothing; the game still runs, waking
// this often (or at the next event) to keep its timers going.
constexpr int HiddenWakeMs = 100;

constexpr const char* IconFile = "icons/zavrel.svg";
constexpr float IconSvgSize = 256; // the SVG's own width and height
constexpr float IconPixels = 128;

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
            // The desktop may take the window in or out of full screen itself.
            else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) engine.SetFullScreen(window.IsFullScreen());
        } else {
            engine::ForwardInputEvent(event, mapping, sink);
        }
    }
}

// The game's own icon, drawn from the SVG the desktop entry uses too.
void SetWindowIcon(engine::WindowRenderer& window, const std::string& assetsDir) {
    const std::string path = (std::filesystem::path(assetsDir) / IconFile).string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty()) {
        engine::Log::Warning("No window icon: cannot read " + path);
        return;
    }
    try {
        auto picture = engine::DecodePicture(bytes.str(), path, IconPixels / IconSvgSize);
        window.SetIcon(*picture);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("No window icon: ") + e.what());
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
    SetWindowIcon(*window, options.assetsDir);
    // The player's choice from the last run, then every change of it.
    window->SetFullScreen(engine.FullScreen());
    engine::WindowRenderer* shownWindow = window.get();
    engine::Connection fullScreenSubscription =
        engine.fullScreenChanged.Connect([shownWindow](bool on) { shownWindow->SetFullScreen(on); });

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
        if (!window->Shown()) {
            SDL_WaitEventTimeout(nullptr, HiddenWakeMs);
            Uint64 now = SDL_GetPerformanceCounter();
            engine.Step(std::clamp(static_cast<double>(now - previous) / frequency, 0.0, MaxStep));
            shown = &FrameList(engine);
            previous = now;
            step = PacedFrame;
            continue;
        }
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

    fullScreenSubscription.Disconnect();
    // The sound goes with the window; its device closes (which takes a few
    // buffers' time) while the window and the rest of the game shut down.
    if (engine::AudioSystem* audio = engine::AudioSystem::Current()) audio->BeginShutdown();
    if (!options.screenshot.empty() && !window->SaveScreenshot(options.screenshot))
        return WindowRunResult::ScreenshotFailed;
    return WindowRunResult::Finished;
}

} // namespace zavrel
