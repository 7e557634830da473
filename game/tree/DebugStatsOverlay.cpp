/*
 * Draws a frame time line, a scrolling report on pools and routines, and a Hide button on the
 * shared debug overlay. Show registers Draw as a drawer and remembers which engine was running;
 * Hide drops that connection. The state lives in file-level variables, so IsShown compares it with
 * the current engine before trusting it.
 */
#include "game/tree/DebugStatsOverlay.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/SceneObjectPool.h"
#include "game/common/utils/DebugOverlay.h"
#include "game/common/utils/OverlayHelper.h"
#include "game/tree/EffectsPool.h"

using KestinCommon::DebugOverlay;
using KestinCommon::OverlayHelper;

namespace {

// The drawer, and the engine whose overlay has it (a new run starts hidden).
engine::Connection drawer;
// 0 while hidden, which is also what RunningEngine returns without an engine.
std::uint64_t drawerEngine = 0;
// Where the player scrolled the report to, kept between passes.
engine::Vec2 reportScroll;

std::uint64_t RunningEngine() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->Id() : 0;
}

void Draw() {
    OverlayHelper::PrintShadowedText(DebugStatsOverlay::FrameLine(),
                                     OverlayHelper::RatioRect(0.03f, 0.03f, 0.6f, 0.04f), 24);
    OverlayHelper::PrintScrollText(DebugStatsOverlay::PoolReport(), OverlayHelper::RatioRect(0.03f, 0.08f, 0.6f, 0.3f),
                                   reportScroll);
    // The button is placed inside this area, so BeginArea and EndArea must stay paired around it.
    DebugOverlay::BeginArea(OverlayHelper::RatioRect(0.03f, 0.39f, 0.3f, 0.06f));
    OverlayHelper::DrawButton("Hide", [] { DebugStatsOverlay::Hide(); }, {0.8f, 0.3f, 0.3f, 1});
    DebugOverlay::EndArea();
}

} // namespace

bool DebugStatsOverlay::IsShown() {
    DebugOverlay* overlay = DebugOverlay::Live();
    // A connection alone is not enough: if one left from an earlier engine counted as shown, Show
    // would return early and nothing would appear in the new run.
    return drawer.Connected() && overlay && drawerEngine == RunningEngine();
}

void DebugStatsOverlay::Show() {
    // A repeated Show keeps the existing drawer and the player's scroll position.
    if (IsShown()) return;
    drawer = DebugOverlay::Instance().AddDrawer(Draw);
    drawerEngine = RunningEngine();
    reportScroll = {};
}

void DebugStatsOverlay::Hide() {
    drawer.Disconnect();
    drawerEngine = 0;
}

void DebugStatsOverlay::Toggle() {
    if (IsShown()) Hide();
    else Show();
}

std::string DebugStatsOverlay::FrameLine() {
    float dt = engine::Time::UnscaledDeltaTime();
    char line[64];
    // A delta of 0 has no frame rate, so it prints a dash instead of dividing by it. A delta of
    // 0.025 s prints "frame 25.0 ms (40 fps)".
    if (dt > 0) std::snprintf(line, sizeof line, "frame %.1f ms (%.0f fps)", dt * 1000.0, std::round(1.0 / dt));
    else std::snprintf(line, sizeof line, "frame - ms");
    return line;
}

std::string DebugStatsOverlay::PoolReport() {
    // Asks Live, not Instance, so that looking at the report never creates the pool.
    KestinCommon::SceneObjectPool* pool = EffectsPool::Live();
    std::string report = pool ? "EffectsPool (registered / parked / destroyable)\n" + pool->ToString()
                              : std::string("no effects pool yet");
    return report + "\n" + RoutineReport();
}

std::string DebugStatsOverlay::RoutineReport() {
    engine::Engine* running = engine::Engine::Current();
    // Also covers PoolReport, which appends this text even when no engine runs.
    if (!running) return "no engine";
    std::vector<std::string> names = running->Routines().RunningNames();
    std::string report = "routines: " + std::to_string(names.size());
    for (const std::string& name : names) report += "\n  " + name;
    return report;
}
