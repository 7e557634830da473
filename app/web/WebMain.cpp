// The game in a browser page: the same boot as the desktop's, but the frames
// are the browser's (emscripten_set_main_loop), so nothing ever waits. The
// page's script drives it through zavrel_run and zavrel_dump (the page's
// window.zavrel.run and dump, index.html).
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "app/GameScriptHooks.h"
#include "app/RouterSink.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "app/UserFolders.h"
#include "app/WindowRunner.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/net/Url.h"
#include "engine/platform/PointerSink.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/SdlMixerBackend.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "engine/platform/sdl/WindowRenderer.h"
#include "engine/platform/web/BrowserPage.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/ScenePath.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UISystem.h"
#include "game/GameRoot.h"
#include "game/core/FirstScene.h"
#include "plugin/DesktopAdPlugin.h"

namespace zavrel {
namespace {

// The page's folders: the storage the browser keeps (storage.js mounts it)
// and, for the log, memory that goes with the page.
constexpr const char* StoredFolder = "/zavrel";
constexpr const char* LogFolder = "/log";
constexpr const char* AssetsFolder = "/assets";
// Where a dump is written before the page reads it.
constexpr const char* DumpFile = "/tmp/zavrel-dump.json";

// Long stalls (a tab in the background, a debugger) must not fling the game ahead.
constexpr double MaxStep = 0.1;
// A hidden page draws nothing; the game still runs this often, as a
// minimised window does (browsers slow timers of hidden tabs further).
constexpr int HiddenWakeMs = 100;
// The steps of run() commands, as `zavrel --script` takes them.
constexpr double ScriptStep = 1.0 / 60.0;

struct WebGame {
    Options options;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<plugin::DesktopAdPlugin> ads;
    std::unique_ptr<engine::WindowRenderer> window;
    std::unique_ptr<RouterSink> toUi;
    std::unique_ptr<GameScriptHooks> hooks;
    std::unique_ptr<ScriptRunner> runner;
    const engine::DrawList* shown = nullptr;
    double previous = 0;
    bool hidden = false;
    bool booted = false;
    std::string lastResult;
    bool drawnOnce = false;
};

WebGame* game = nullptr;

// The page's address and its `feedback` parameter, "ADDRESS\nVALUE"; malloc'ed.
// (No backslash in here: this emscripten cannot carry one through.)
// clang-format off
EM_JS(char*, zavrel_page_feedback, (), {
    const newline = String.fromCharCode(10);
    let wanted = "";
    try { wanted = new URLSearchParams(location.search).get("feedback") || ""; } catch (e) { wanted = ""; }
    const text = location.href + newline + wanted.split(newline).join("");
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// A page served from this machine (a developer's, the tests') may post its
// cash-outs to another feedback service on this machine, named in its
// address: ?feedback=http://127.0.0.1:PORT. Anywhere else the parameter is
// ignored, so no link can send a player's cash-out (and e-mail address)
// elsewhere; here it cannot leave the machine. The packed settings are
// in the page's memory only: this changes them for this page's run.
void TakeFeedbackAddressOfPage(const std::string& settingsFile) {
    char* raw = zavrel_page_feedback();
    const std::string both(raw);
    std::free(raw);
    const std::size_t cut = both.find('\n');
    const std::string wanted = cut == std::string::npos ? "" : both.substr(cut + 1);
    if (wanted.empty()) return;
    const auto page = engine::Url::Parse(both.substr(0, cut));
    const auto url = engine::Url::Parse(wanted);
    if (!page || !page->IsLoopback() || !url || !url->IsLoopback()) {
        engine::Log::Warning("The page's feedback=" + wanted +
                             " is ignored: it counts only on a page of this machine, naming this machine");
        return;
    }
    nlohmann::ordered_json settings;
    {
        std::ifstream in(settingsFile, std::ios::binary);
        settings = nlohmann::ordered_json::parse(in, nullptr, /*allow_exceptions=*/false);
    }
    if (!settings.is_object()) {
        engine::Log::Warning("The page's feedback=" + wanted + " is ignored: " + settingsFile + " cannot be read");
        return;
    }
    settings["feedbackBaseUrl"] = wanted;
    std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << settings.dump(4);
    engine::Log::Info("Cash-outs go to " + wanted + ", as the page's address says");
}

void PollEvents(WebGame& g, engine::IPointerSink& sink) {
    engine::PointerMapping mapping{g.window->WindowSize(), g.window->OutputSize(), g.shown->canvasSize};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == g.window->WindowId()) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g.engine->SetFocus(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g.engine->SetFocus(false);
        } else if (event.type != SDL_QUIT) {
            // A page is closed by the browser, not by the game's own quit.
            engine::ForwardInputEvent(event, mapping, sink);
        }
    }
}

// One turn of the browser's loop.
void Frame() {
    WebGame& g = *game;
    const double now = emscripten_get_now() / 1000.0;
    const double step = std::clamp(now - g.previous, 0.0, MaxStep);
    g.previous = now;
    engine::IPointerSink* sink = engine::GetPointerSink();
    PollEvents(g, sink ? *sink : *g.toUi);

    const bool hidden = engine::PageHidden();
    if (hidden != g.hidden) {
        g.hidden = hidden;
        // Animation frames stop in a hidden tab; timers go on.
        if (hidden) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, HiddenWakeMs);
        else emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        g.engine->SetFocus(!hidden);
        // What the game wrote before the player left reaches the storage.
        if (hidden) engine::FlushStorage();
    }
    if (hidden) {
        g.engine->Step(step);
        g.shown = &FrameList(*g.engine);
        return;
    }
    engine::UISystem& ui = engine::UISystem::Of(*g.engine);
    // The canvas follows the page's size (SDL sizes it from the page's CSS).
    ui.SetScreenSize(g.window->OutputSize());
    g.engine->Step(step);
    g.shown = &FrameList(*g.engine);
    g.window->Render(*g.shown);
    g.window->Present();
    if (!g.drawnOnce) {
        // When the first frame was drawn, from the navigation on: the
        // benchmarks read it (bench/web_page.sh).
        g.drawnOnce = true;
        EM_ASM({ performance.mark("zavrel-first-frame"); });
    }
}

int Boot() {
    game = new WebGame();
    WebGame& g = *game;
    g.options.assetsDir = AssetsFolder;
    g.options.fixedDt = ScriptStep;
    const std::string stored = StoredFolder;
    UserFolders folders{stored + "/data", stored + "/config", LogFolder};
    ::umask(077);
    if (auto problem = PrepareFolders(folders)) {
        std::fprintf(stderr, "zavrel: %s\n", problem->c_str());
        return 2;
    }
    const EarlierFiles earlier = MoveEarlierFiles(folders);
    engine::Log::OpenFile((std::filesystem::path(folders.state) / "zavrel.log").string());
    for (const auto& [kind, text] : earlier.logLines) engine::Log::Write(kind, text);
    TakeFeedbackAddressOfPage(std::string(AssetsFolder) + "/Settings.json");

    engine::SetTextMeasurer(std::make_shared<engine::TtfTextMeasurer>());
    // The browser starts the sound at the player's first tap (index.html).
    g.audio = std::make_unique<engine::AudioSystem>(engine::SdlMixerBackend::OpenOrSilent());
    g.engine = std::make_unique<engine::Engine>(
        engine::EngineOptions{g.options.assetsDir, folders.data, earlier.settingsFolder});
    RegisterGameComponents(engine::ComponentRegistry::Global());
    engine::Log::Info("Zavrel started in a browser; assets from " + g.options.assetsDir);
    g.ads = plugin::DesktopAdPlugin::Install(/*closesByItself=*/false);
    try {
        LoadFirstScene(*g.engine);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        std::fprintf(stderr, "zavrel: cannot build the first scene: %s\n", e.what());
        return 1;
    }
    g.window = engine::WindowRenderer::Open("Zavrel", 450, 800);
    if (!g.window) {
        std::fprintf(stderr, "zavrel: the page's canvas cannot be drawn on (see the log)\n");
        return 1;
    }
    engine::UISystem& ui = engine::UISystem::Of(*g.engine);
    g.toUi = std::make_unique<RouterSink>(ui.Input());
    g.shown = &FrameList(*g.engine);
    g.hooks = std::make_unique<GameScriptHooks>(*g.engine, g.ads);
    g.runner = std::make_unique<ScriptRunner>(*g.engine, ScriptStep, g.hooks.get());
    g.previous = emscripten_get_now() / 1000.0;
    g.booted = true;
    return 0;
}

} // namespace
} // namespace zavrel

extern "C" {

// One line of the automation script language, run now, its frames in fixed
// steps as `zavrel --script` runs them. Empty when it passed, else the same
// message the script runner gives ("run:1: click ...: covered: ...").
EMSCRIPTEN_KEEPALIVE const char* zavrel_run(const char* line) {
    using namespace zavrel;
    if (!game || !game->booted) return "the game has not started";
    ScriptParseResult parsed = ParseScript(line ? line : "", "run");
    if (!parsed.error.empty()) {
        game->lastResult = parsed.error;
    } else {
        game->runner->Run(parsed.script);
        game->lastResult = game->runner->Failure();
        if (game->lastResult.empty() && game->runner->QuitByScript()) game->lastResult = "";
    }
    game->shown = &FrameList(*game->engine);
    return game->lastResult.c_str();
}

// Where a player would tap the object at PATH: the centre of its rectangle
// in the page's CSS pixels from the canvas's top left, "x y"; empty when
// nothing is there. Tests tap there with a real pointer.
EMSCRIPTEN_KEEPALIVE const char* zavrel_locate(const char* path) {
    using namespace zavrel;
    if (!game || !game->booted || !path) return "";
    game->lastResult.clear();
    engine::SceneObject* node = engine::FindPath(game->engine->GetScene(), path);
    if (!node) return "";
    const engine::Vec2 output = game->window->OutputSize();
    const engine::Vec2 points = game->window->WindowSize();
    engine::CanvasViewport viewport{output, game->shown->canvasSize};
    const engine::Vec2 pixel = viewport.CanvasToScreen(engine::InputRouter::CentreOf(node));
    const float x = output.x > 0 ? pixel.x * points.x / output.x : 0;
    const float y = output.y > 0 ? pixel.y * points.y / output.y : 0;
    game->lastResult = std::to_string(x) + " " + std::to_string(y);
    return game->lastResult.c_str();
}

// The script's `dump`, as text: {"player", "windows", "panels"}. Empty when it failed.
EMSCRIPTEN_KEEPALIVE const char* zavrel_dump() {
    using namespace zavrel;
    if (!game || !game->booted) return "";
    ScriptParseResult parsed = ParseScript(std::string("dump ") + DumpFile, "dump");
    game->lastResult.clear();
    if (parsed.error.empty() && game->runner->Run(parsed.script) == 0) {
        std::ifstream in(DumpFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        game->lastResult = text.str();
        std::remove(DumpFile);
    }
    return game->lastResult.c_str();
}
}

int main() {
    const int code = zavrel::Boot();
    if (code != 0) return code;
    emscripten_set_main_loop(zavrel::Frame, 0, false);
    return 0;
}
#endif
