// One frame of the real main screen drawn offscreen (the frame step, then the
// frame's draw list drawn at 720x1280), beside its floor: an empty scene
// stepped and an empty list drawn at the same size. The difference is what
// the main screen itself costs a frame.
#include <benchmark/benchmark.h>

#include "BootedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/OffscreenRenderer.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UISystem.h"

namespace {

constexpr double frameDt = benchgame::BootedGame::frameDt;

// Past the window's opening animation, so the frames timed are the screen
// as the player sits on it.
struct BootedGame : benchgame::BootedGame {
    BootedGame() : benchgame::BootedGame(120) {}
};

void BM_MainScreenFrame(benchmark::State& state) {
    BootedGame game;
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    engine::OffscreenRenderer renderer{720, 1280};
    engine::UISystem& ui = engine::UISystem::Of(*game.engine);
    for (auto _ : state) {
        game.engine->Step(frameDt);
        renderer.Render(ui.LastDrawList());
    }
    state.counters["items"] = static_cast<double>(ui.LastDrawList().items.size());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMillisecond);

// The frame split in two: the step alone (updates, tweens, layout, draw-list
// building), then the same screen's list drawn again without stepping.
void BM_MainScreenStepOnly(benchmark::State& state) {
    BootedGame game;
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    for (auto _ : state) game.engine->Step(frameDt);
}
BENCHMARK(BM_MainScreenStepOnly)->Unit(benchmark::kMillisecond);

void BM_MainScreenDrawOnly(benchmark::State& state) {
    BootedGame game;
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    engine::OffscreenRenderer renderer{720, 1280};
    const engine::DrawList list = engine::UISystem::Of(*game.engine).LastDrawList();
    for (auto _ : state) renderer.Render(list);
    state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_MainScreenDrawOnly)->Unit(benchmark::kMillisecond);

void BM_EmptyFrameDrawn(benchmark::State& state) {
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine;
    engine::OffscreenRenderer renderer{720, 1280};
    const engine::DrawList empty; // 720x1280, cleared only
    for (auto _ : state) {
        engine.Step(frameDt);
        renderer.Render(empty);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrameDrawn)->Unit(benchmark::kMillisecond);

} // namespace
