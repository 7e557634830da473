// The game headless as the app runs it, with every frame drawn offscreen at
// 720x1280, on the main screen of a returning player with rain back to back,
// for a span of game time. Prints its resident memory (VmRSS, VmHWM from
// /proc/self/status) at each minute of game time; bench/rain_memory.sh runs
// it beside the bare SDL program and compares the peaks. With FLOOR_LIST it
// writes there what that program is to hold and draw (bench/floor/FloorList.h):
// every picture the run drew, at the largest size it was drawn at, and the
// busiest frame's pictures, fills and texts.
//
//   zavrel_rain_draw [SECONDS] [FLOOR_LIST]   (default 600 s)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BootedGame.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/scene/ScenePath.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "floor/FloorList.h"
#include "game/core/GameManager.h"

namespace {

// "VmRSS" or "VmHWM" in kB; -1 when unreadable.
long StatusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 600;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: zavrel_rain_draw [SECONDS] [FLOOR_LIST]\n");
        return 2;
    }
    benchgame::BootedGame game(1, benchgame::Player::Returning);
    engine::SceneObject* button =
        game.ok ? engine::FindPath(game.engine->GetScene(), "MainUIWindow//btn_rain") : nullptr;
    engine::SceneObject* rain = game.ok ? engine::FindPath(game.engine->GetScene(), "MainUIWindow//go_Rain") : nullptr;
    if (!button || !rain) {
        std::fprintf(stderr, "zavrel_rain_draw: %s\n",
                     game.ok ? "no rain on the main screen" : "the main screen never opened");
        return 1;
    }
    engine::OffscreenRenderer renderer{720, 1280};
    engine::UISystem& ui = engine::UISystem::Of(*game.engine);
    engine::InputRouter& input = ui.Input();
    const long frames = static_cast<long>(seconds / benchgame::BootedGame::frameDt + 0.5);
    const long perMinute = static_cast<long>(60 / benchgame::BootedGame::frameDt + 0.5);
    int rains = 0;
    benchgame::FloorList floor(ZAVREL_ASSETS_DIR, benchgame::FloorList::Decode::AtDrawnSize);
    std::size_t busiest = 0;
    // Pictures stay on screen for many frames: a look now and then finds them all.
    constexpr long holdEvery = 15;
    std::printf("before the first frame: resident %ld kB (peak %ld kB)\n", StatusKb("VmRSS"), StatusKb("VmHWM"));
    for (long frame = 1; frame <= frames; ++frame) {
        if (!rain->ActiveInHierarchy()) {
            // The closed switch lets the button start the rain at once, without a video.
            if (GameManager::Instance) GameManager::Instance->isOpen = false;
            input.ClickCentre(button);
            ++rains;
        }
        game.engine->Step(benchgame::BootedGame::frameDt);
        renderer.Render(ui.LastDrawList());
        if (argc > 2) {
            const engine::DrawList& shown = ui.LastDrawList();
            if (shown.items.size() > busiest) {
                busiest = shown.items.size();
                floor.SetFrame(shown);
            }
            if (frame % holdEvery == 0) floor.Hold(shown);
        }
        if (frame % perMinute == 0 || frame == frames)
            std::printf("at %.0f s of game time (%d rains): resident %ld kB (peak %ld kB)\n",
                        frame * benchgame::BootedGame::frameDt, rains, StatusKb("VmRSS"), StatusKb("VmHWM"));
    }
    std::fflush(stdout);
    if (argc > 2 && !floor.Write(argv[2])) {
        std::fprintf(stderr, "zavrel_rain_draw: cannot write %s\n", argv[2]);
        return 1;
    }
    return rains > 1 ? 0 : 1;
}
