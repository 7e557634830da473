#include "game/common/utils/DebugUtils.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "game/common/utils/DebugOverlay.h"
#include "game/common/utils/OverlayGraphic.h"

namespace KestinCommon {

namespace {

std::atomic<int> threadsSeen{0};

constexpr float kLineWidth = 2;

// A line asked for between two passes, in world units.
struct PendingLine {
    engine::Vec2 from, to;
    engine::Color color;
};
// Drawn by the next pass of the overlay they were asked on, then dropped:
// a shape shows for the frames it is asked for.
std::vector<PendingLine> pending;
engine::Connection drawer;
engine::Handle<DebugOverlay> drawerOverlay;

void Draw(const PendingLine& line) {
    DebugOverlay::DrawLine(OverlayGraphic::ToPixels(line.from), OverlayGraphic::ToPixels(line.to), line.color,
                           kLineWidth);
}

void DrawPending() {
    std::vector<PendingLine> lines;
    lines.swap(pending);
    for (const PendingLine& line : lines) Draw(line);
}

// The world is the canvas here, so world points are canvas points.
void AddLine(engine::Vec3 from, engine::Vec3 to, engine::Color color) {
    PendingLine line{{from.x, from.y}, {to.x, to.y}, color};
    if (DebugOverlay::Drawing()) {
        Draw(line);
        return;
    }
    // Debug shapes show on the debug overlay only, never put it up.
    DebugOverlay* overlay = DebugOverlay::Live();
    if (!overlay) return;
    if (drawerOverlay.Get() != overlay || !drawer.Connected()) {
        pending.clear();
        drawer = overlay->AddDrawer(DrawPending);
        drawerOverlay = engine::Handle<DebugOverlay>(overlay);
    }
    pending.push_back(line);
}

// `v` turned by `degrees` in the screen's plane.
engine::Vec3 Turned(engine::Vec3 v, float degrees) {
    float rad = degrees * 0.017453292f;
    float cs = std::cos(rad), sn = std::sin(rad);
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs, 0};
}

int ThisThreadNumber() {
    // The initialiser runs once per thread, so the shared counter rises only on a thread's first
    // call.
    thread_local const int number = ++threadsSeen;
    return number;
}

} // namespace

std::string DebugUtils::ThreadingInfo() {
    return "Managed:" + std::to_string(ThisThreadNumber()) + ", Native:" + std::to_string(::gettid());
}

long long DebugUtils::TimeMeasure(const std::function<void()>& doSomething) {
    auto start = std::chrono::steady_clock::now();
    // Calling an empty std::function would throw, so it is skipped.
    if (doSomething) doSomething();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void DebugUtils::DrawRect(engine::Vec3 pA, engine::Vec3 pB, engine::Color lineColor) {
    const engine::Vec3 topRight{pB.x, pA.y, 0}, bottomLeft{pA.x, pB.y, 0};
    const engine::Vec3 a{pA.x, pA.y, 0}, b{pB.x, pB.y, 0};
    AddLine(a, topRight, lineColor);
    AddLine(topRight, b, lineColor);
    AddLine(b, bottomLeft, lineColor);
    AddLine(bottomLeft, a, lineColor);
}

void DebugUtils::DrawArrow(engine::Vec3 pos, engine::Vec3 direction, engine::Color color, float arrowHeadLength,
                           float arrowHeadAngle) {
    const engine::Vec3 tip = pos + direction;
    AddLine(pos, tip, engine::Color::White());
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (!(length > 0)) return;
    // Of a head's four barbs, the two turned left and right lie in the
    // screen; the two turned up and down would lie along the shaft here.
    const engine::Vec3 back = direction * (-1.0f / length);
    for (float turn : {arrowHeadAngle, -arrowHeadAngle})
        AddLine(tip, tip + Turned(back, turn) * arrowHeadLength, color);
}

} // namespace KestinCommon
