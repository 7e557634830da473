#pragma once
// The game as the app builds it, headless, booted to the main screen, in a
// temporary data folder; shared by the benchmarks that run the real scene.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UISystem.h"
#include "game/GameRoot.h"
#include "game/core/FirstScene.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowBase.h"
#include "plugin/DesktopAdPlugin.h"

namespace benchgame {

struct TempFolder {
    std::filesystem::path dir;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavrel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A new player meets the daily check-in and the tutorial over the main
// screen; a returning one (past the tutorial, checked in today) lands on the
// bare main screen.
enum class Player { New, Returning };

inline void WriteReturningPlayer(const std::filesystem::path& dataDir) {
    const std::string today = std::to_string(engine::Clock::LocalTicks());
    std::ofstream(dataDir / "PlayerData.json")
        << "{\"level\": 2, \"exp\": 134.0, \"money\": 40.13, \"guideState\": 8, "
           "\"LoginLastTimeTick\": "
        << today << ", \"dailyCheck_LastTimeTick\": " << today
        << ", \"dailyCheck_NewUserFirstNotAD\": 1, \"dailyCheck_checkDays\": 1}\n";
}

struct BootedGame {
    static constexpr double frameDt = 1.0 / 60;

    TempFolder data;
    engine::AudioSystem audio;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<zavrel::plugin::DesktopAdPlugin> ads;
    bool ok = false;

    // `settleFrames` more after the main screen opened, e.g. past its
    // opening animation.
    explicit BootedGame(int settleFrames = 1, Player player = Player::New) {
        engine::Log::SetEchoToStderr(false);
        if (player == Player::Returning) WriteReturningPlayer(data.dir);
        engine::SetTextMeasurer(std::make_shared<engine::TtfTextMeasurer>());
        engine = std::make_unique<engine::Engine>(engine::EngineOptions{ZAVREL_ASSETS_DIR, data.dir.string()});
        RegisterGameComponents(engine::ComponentRegistry::Global());
        ads = zavrel::plugin::DesktopAdPlugin::Install(/*closesByItself=*/true);
        LoadFirstScene(*engine);
        engine::UISystem::Of(*engine).SetScreenSize({720, 1280});
        for (int i = 0; i < 600 && !ok; ++i) {
            Frames(1);
            WindowBase* main = UIManager::Instance().FindWindow("MainUIWindow");
            ok = main && main->winStatus == WindowStatus::Active;
        }
        Frames(settleFrames);
    }
    ~BootedGame() {
        ads.reset();
        engine.reset();
        engine::SetTextMeasurer(nullptr);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->Step(frameDt);
    }
};

} // namespace benchgame
