#include "app/GameRunner.h"

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/GameScriptHooks.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "app/WindowRunner.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/platform/sdl/PictureCache.h"
#include "engine/platform/sdl/SdlMixerBackend.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/TextMeasure.h"
#include "game/GameRoot.h"
#include "game/core/FirstScene.h"
#include "plugin/DesktopAdPlugin.h"

namespace zavrel {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) { stopSignal = 1; }

bool LimitReached(const Options& options, const engine::TimeState& time) {
    if (options.frames && static_cast<long long>(time.frameCount) >= *options.frames) return true;
    // A small tolerance: sixty steps of 1/60 s are one second.
    if (options.seconds && time.time >= *options.seconds - 1e-9) return true;
    return false;
}

} // namespace

int RunGame(const Options& options, const UserFolders& folders) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A script that does not parse is refused before anything runs.
    ScriptParseResult script;
    if (!options.script.empty()) {
        script = LoadScript(options.script);
        if (!script.error.empty()) {
            std::cerr << script.error << "\n";
            return 2;
        }
    }
    if (!fs::is_directory(options.assetsDir, ec)) {
        std::cerr << "zavrel: --assets: '" << options.assetsDir << "' is not a directory\n";
        return 2;
    }
    // The folders hold the player's e-mail address, progress and settings:
    // what the game creates there (folders, the log, every file) is the
    // player's alone from the start.
    ::umask(077);
    if (auto problem = PrepareFolders(folders)) {
        std::cerr << "zavrel: " << *problem << "\n";
        return 2;
    }
    const EarlierFiles earlier = MoveEarlierFiles(folders);
    engine::Log::OpenFile((fs::path(folders.state) / "zavrel.log").string());
    for (const auto& [kind, text] : earlier.logLines) engine::Log::Write(kind, text);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // Pictures rasterised once are read back at the next start; without the
    // folder they are rasterised every time. Outlives every drawing below.
    const std::optional<std::string> noCache = PrepareCacheFolder(folders);
    if (noCache) engine::Log::Warning("Pictures are not kept between runs: " + *noCache);
    engine::PictureCacheScope pictureCache(noCache ? std::string() : folders.cache);

    int exitCode = 0;
    // Layout asks it for real text sizes, in a window or not.
    engine::SetTextMeasurer(std::make_shared<engine::TtfTextMeasurer>());
    {
        bool wantsWindow = WantsWindow(options);
        // Made before the engine so it outlives every source in the scene.
        engine::AudioSystem audio(wantsWindow ? engine::SdlMixerBackend::OpenOrSilent() : nullptr);
        engine::Engine engine({options.assetsDir, folders.data, earlier.settingsFolder});
        RegisterGameComponents(engine::ComponentRegistry::Global());
        engine::Log::Info("Zavrel started; assets from " + options.assetsDir);
        // The advertising network the bridge talks to; in a window the player
        // closes an advertisement, headless it closes when its countdown ends.
        auto ads = zavrel::plugin::DesktopAdPlugin::Install(/*closesByItself=*/!wantsWindow);
        // The root of the first scene starts every subsystem.
        bool booted = true;
        try {
            LoadFirstScene(engine);
        } catch (const std::exception& e) {
            // Nothing to play without it; the log names the broken spot.
            engine::Log::Error(e.what());
            std::cerr << "zavrel: cannot build the first scene: " << e.what() << "\n";
            exitCode = 1;
            booted = false;
        }
        auto finished = [&] { return stopSignal || LimitReached(options, engine.TimeData()); };
        WindowRunResult windowed = !booted       ? WindowRunResult::Finished
                                   : wantsWindow ? RunInWindow(engine, options, finished)
                                                 : WindowRunResult::NoWindow;
        if (windowed == WindowRunResult::NoWindow) {
            if (!options.headless)
                engine::Log::Info(wantsWindow ? "No window could be opened; running headless"
                                              : "No display; running headless");
            if (!options.script.empty()) {
                // The script starts on a booted first frame.
                engine.Step(options.fixedDt);
                GameScriptHooks hooks(engine, ads);
                ScriptRunner runner(engine, options.fixedDt, &hooks);
                runner.SetInterrupt([] { return stopSignal != 0; });
                exitCode = runner.Run(script.script);
                if (exitCode != 0) engine::Log::Info(runner.Failure());
            } else {
                while (!engine.QuitRequested() && !finished()) engine.Step(options.fixedDt);
            }
            if (!options.screenshot.empty()) {
                engine::OffscreenRenderer renderer;
                renderer.Render(FrameList(engine));
                if (!renderer.SaveScreenshot(options.screenshot) && exitCode == 0) exitCode = 1;
            }
        } else if (windowed == WindowRunResult::ScreenshotFailed) {
            exitCode = 1;
        }
        // The sound stops with the window, and its device closes while the
        // game saves whatever the run left unsaved, however it ended.
        audio.BeginShutdown();
        engine.EndRun();
        engine::Log::Info("Zavrel stopped after " + std::to_string(engine.TimeData().frameCount) + " frames");
    }
    engine::SetTextMeasurer(nullptr);
    engine::Log::CloseFile();
    return exitCode;
}

} // namespace zavrel
