// A frame of the real main screen drawn offscreen at 720x1280 (the frame
// step, then its draw list drawn), beside its floor in the same loop: the
// same pictures copied by SDL itself, unrotated, already at the sizes they
// are drawn at (BareCopies), and one opaque full-screen copy. Frame and floors
// take turns, so all see the same machine; `x_floor` is the frame's time over
// the floor's, `x_copy` over the copy's (bench/BesideFloor.h).
#include <benchmark/benchmark.h>

#include "BareCopies.h"
#include "BesideFloor.h"
#include "BootedGame.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/scene/ScenePath.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameManager.h"

namespace {

constexpr double frameDt = benchgame::BootedGame::frameDt;

// Past the main screen's opening animation.
constexpr int settleFrames = 120;

// Times frames of `game` (each with `beforeFrame` untimed first) against
// the floor made of the list it shows now.
template <class F>
void FramesBesideFloor(benchmark::State& state, benchgame::BootedGame& game, F beforeFrame) {
    engine::OffscreenRenderer renderer{720, 1280};
    engine::UISystem& ui = engine::UISystem::Of(*game.engine);
    // One frame first, so the pictures of the screen are decoded before timing.
    renderer.Render(ui.LastDrawList());
    benchgame::BareCopies floor(ui.LastDrawList(), 720, 1280);
    if (!renderer.Ok() || !floor.Ok()) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    benchgame::TimeBesideFloor(
        state, floor,
        [&] {
            game.engine->Step(frameDt);
            renderer.Render(ui.LastDrawList());
        },
        beforeFrame);
    state.counters["items"] = static_cast<double>(ui.LastDrawList().items.size());
}

// The main screen as a returning player lands on it.
void BM_MainScreenFrame(benchmark::State& state) {
    benchgame::BootedGame game(settleFrames, benchgame::Player::Returning);
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    FramesBesideFloor(state, game, [] {});
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// A new player's first screen: the daily check-in and the tutorial's mask
// over the main screen.
void BM_MainScreenFrameNewPlayer(benchmark::State& state) {
    benchgame::BootedGame game(settleFrames, benchgame::Player::New);
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    FramesBesideFloor(state, game, [] {});
}
BENCHMARK(BM_MainScreenFrameNewPlayer)->Unit(benchmark::kMillisecond)->UseManualTime();

// The main screen while it rains: drops, the rainbow and the rain's own
// taps with their floating texts. A new rain starts (untimed) whenever one
// ends.
void BM_RainingFrame(benchmark::State& state) {
    benchgame::BootedGame game(settleFrames, benchgame::Player::Returning);
    engine::SceneObject* button =
        game.ok ? engine::FindPath(game.engine->GetScene(), "MainUIWindow//btn_rain") : nullptr;
    engine::SceneObject* rain = game.ok ? engine::FindPath(game.engine->GetScene(), "MainUIWindow//go_Rain") : nullptr;
    if (!button || !rain) {
        state.SkipWithError(game.ok ? "no rain button on the main screen" : "the main screen never opened");
        return;
    }
    engine::InputRouter& input = engine::UISystem::Of(*game.engine).Input();
    auto startRain = [&] {
        // The closed switch lets the button start the rain at once, without a video.
        if (GameManager::Instance) GameManager::Instance->isOpen = false;
        input.ClickCentre(button);
        // Well into the shower: the drops have filled the screen.
        game.Frames(90);
    };
    startRain();
    if (!rain->ActiveInHierarchy()) {
        state.SkipWithError("the rain did not start");
        return;
    }
    FramesBesideFloor(state, game, [&] {
        if (!rain->ActiveInHierarchy()) {
            state.PauseTiming();
            startRain();
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_RainingFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
