// An accepted tap on the real main screen, beside its floor in the same loop:
// the bare save of the player record the tap triggers, in the same world,
// folder and disk. Every accepted tap saves, so the save is most of a tap; the
// difference is the energy, the floating text and the shake. Tap and save
// take turns, so both see the same disk; `x_save` is the tap's time over the
// save's. Both are timed on the wall clock: the save waits on fsync. Once
// warm, the floating texts come from the effects' pool: objectsMade counts
// the scene objects the timed taps made (0 unless a tap builds a new one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "BootedGame.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/ScenePath.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/Zavrel.h"

namespace {

namespace fs = std::filesystem;

// The floating text lives 0.9 s; a little more than that clears them all.
constexpr int cleanupFrames = 66;
// Taps between clean-ups: the scene holds at most this many texts.
constexpr int tapsPerCleanup = 32;

std::size_t CountObjects(const engine::SceneObject& object) {
    std::size_t count = 1;
    for (const auto& child : object.Children()) count += CountObjects(*child);
    return count;
}

// The booted game with a count of its objects, to see that taps leave nothing behind.
struct BootedGame : benchgame::BootedGame {
    std::size_t ObjectCount() const {
        std::size_t count = 0;
        for (engine::SceneObject* root : engine->GetScene().RootObjects()) count += CountObjects(*root);
        return count;
    }
};

// Rain lifts the tap lock; a closed switch keeps the prize window away.
void AcceptEveryTap() {
    TreeMananger::Instance().raining = true;
    if (GameManager::Instance) GameManager::Instance->isOpen = false;
}

void BM_AcceptedTap(benchmark::State& state) {
    BootedGame game;
    engine::SceneObject* node = engine::FindPath(game.engine->GetScene(), "MainUIWindow//Zavrel");
    Zavrel* tree = node ? node->GetComponent<Zavrel>() : nullptr;
    if (!game.ok || !tree) {
        state.SkipWithError(game.ok ? "no Zavrel on the main screen" : "the main screen never opened");
        return;
    }
    AcceptEveryTap();
    // Warm: the pool holds as many texts as one round shows at once.
    for (int i = 0; i < tapsPerCleanup; ++i) tree->ClickTree();
    game.Frames(cleanupFrames);
    AcceptEveryTap();
    const double expBefore = TreeMananger::Instance().exp;
    const std::size_t objectsBefore = game.ObjectCount();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    PlayerMananger& player = PlayerMananger::Instance();
    double taps = 0, saves = 0;
    const std::uint64_t madeBefore = engine::SceneObject::CreatedCount();
    int sinceCleanup = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        tree->ClickTree();
        const Clock::time_point tapped = Clock::now();
        player.Save();
        const Clock::time_point saved = Clock::now();
        state.SetIterationTime(seconds(tapped - start));
        taps += seconds(tapped - start);
        saves += seconds(saved - tapped);
        if (++sinceCleanup == tapsPerCleanup) {
            game.Frames(cleanupFrames);
            AcceptEveryTap();
            sinceCleanup = 0;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_us"] = saves / n * 1e6;
    state.counters["x_save"] = taps / saves;
    state.counters["objectsMade"] = static_cast<double>(engine::SceneObject::CreatedCount() - madeBefore);
    game.Frames(cleanupFrames);
    if (TreeMananger::Instance().exp <= expBefore) state.SkipWithError("the taps added no energy");
    // Left over after the last clean-up: 0 unless taps leak objects.
    state.counters["objectsLeft"] = static_cast<double>(game.ObjectCount()) - static_cast<double>(objectsBefore);
}
BENCHMARK(BM_AcceptedTap)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_PlayerSaveInGame(benchmark::State& state) {
    BootedGame game;
    if (!game.ok) {
        state.SkipWithError("the main screen never opened");
        return;
    }
    PlayerMananger& player = PlayerMananger::Instance();
    for (auto _ : state) player.Save();
    std::error_code ec;
    state.counters["fileBytes"] = static_cast<double>(fs::file_size(game.data.dir / "PlayerData.json", ec));
}
BENCHMARK(BM_PlayerSaveInGame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
