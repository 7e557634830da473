#include "app/GameRunner.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"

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

int RunGame(const Options& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(options.assetsDir, ec)) {
        std::cerr << "zavrel: --assets: '" << options.assetsDir << "' is not a directory\n";
        return 2;
    }
    fs::create_directories(options.dataDir, ec);
    if (!fs::is_directory(options.dataDir, ec)) {
        std::cerr << "zavrel: --data-dir: cannot create the directory '" << options.dataDir << "'"
                  << (ec ? ": " + ec.message() : std::string()) << "\n";
        return 2;
    }
    engine::Log::OpenFile((fs::path(options.dataDir) / "zavrel.log").string());

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int exitCode = 0;
    {
        engine::Engine engine({options.assetsDir, options.dataDir});
        if (!options.headless) engine::Log::Info("No window support in this build yet; running headless");
        engine::Log::Info("Zavrel started");
        // The root of the first scene starts every subsystem.
        engine.GetScene().CreateObject("GameManager")->AddComponent<GameManager>();
        while (!engine.QuitRequested() && !stopSignal && !LimitReached(options, engine.TimeData())) {
            engine.Step(options.fixedDt);
        }
        engine::Log::Info("Zavrel stopped after " + std::to_string(engine.TimeData().frameCount) + " frames");
    }
    engine::Log::CloseFile();
    return exitCode;
}

} // namespace zavrel
