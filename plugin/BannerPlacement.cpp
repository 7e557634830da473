/*
 * Finds a place for a banner strip where it overlaps nothing the player can press. ControlBoxes
 * boils the draw list down to one rectangle per control, PlaceBanner tries insets, sizes and
 * horizontal positions against those rectangles, and BannerKeeper applies the winning spot to its
 * own strip. The search keeps no state between calls, so the strip follows the controls as they
 * move.
 */
#include "plugin/BannerPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"

namespace zavrel::plugin {
namespace {

using engine::RectArea;
using engine::SceneObject;
using engine::Vec2;

// The standard banner, and the smallest the plug-in shows one.
constexpr Vec2 FullSize{640, 100};
constexpr float NarrowestWidth = 320, LowestHeight = 50;
// Room kept between a banner and a control, and the steps it is tried at.
constexpr float Margin = 6, Step = 10;

RectArea Union(RectArea a, RectArea b) {
    Vec2 lo{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)};
    Vec2 hi{std::max(a.Max().x, b.Max().x), std::max(a.Max().y, b.Max().y)};
    return {lo, hi - lo};
}

// One of the three handlers is enough, so something that can only be dragged counts as a control
// too.
bool Pressable(const SceneObject* o) {
    return engine::FindLiveHandler<engine::IPointerClickHandler>(o) ||
           engine::FindLiveHandler<engine::IPointerPressHandler>(o) || engine::FindLiveHandler<engine::IDragHandler>(o);
}

// An object counts as under itself. A null `root` gives false, so a null `skip` leaves nothing
// out.
bool Under(const SceneObject* o, const SceneObject* root) {
    for (; o && root; o = o->Parent())
        if (o == root) return true;
    return false;
}

// The x nearest `target` in [lo, hi] that none of `blocked` (open ranges)
// holds.
std::optional<float> NearestFree(float target, float lo, float hi, std::vector<std::pair<float, float>> blocked) {
    if (lo > hi) return std::nullopt;
    auto inside = [&](float x) {
        for (const auto& [a, b] : blocked)
            if (x > a && x < b) return true;
        return false;
    };
    // The best x is either the wanted one or the end of a blocked range, so only these are tried.
    // With target 0, limits -100 to 100 and the range (-50, 120), 0 is blocked and 120 is out of
    // bounds, which leaves -50; a range's end is itself free.
    std::vector<float> candidates{std::clamp(target, lo, hi)};
    for (const auto& [a, b] : blocked) {
        if (a >= lo && a <= hi) candidates.push_back(a);
        if (b >= lo && b <= hi) candidates.push_back(b);
    }
    std::optional<float> best;
    for (float x : candidates) {
        if (inside(x)) continue;
        // Strictly nearer wins, so on a tie the earlier candidate stays: of one range's two ends,
        // the left.
        if (!best || std::fabs(x - target) < std::fabs(*best - target)) best = x;
    }
    return best;
}

} // namespace

// A control enters the result only through something it draws: if all its graphics are clipped
// away, it gives no box and blocks nothing.
std::vector<RectArea> ControlBoxes(const engine::UISystem& ui, const SceneObject* skip) {
    // The map has no dependable order, so this remembers the controls as they first turn up in the
    // draw list.
    std::vector<const SceneObject*> order;
    std::unordered_map<const SceneObject*, RectArea> boxes;
    for (const engine::DrawEntry& entry : ui.CollectDrawOrder()) {
        const SceneObject* object = entry.graphic->GetGameObject();
        if (Under(object, skip)) continue;
        // A graphic belongs to its nearest pressable ancestor, itself included. One without such
        // an ancestor is mere decoration and may be covered.
        const SceneObject* control = object;
        while (control && !Pressable(control)) control = control->Parent();
        if (!control) continue;
        RectArea drawn = BoxOf(entry.world, entry.graphic->GetTransform().Rect());
        if (entry.clipped) {
            // Scrolled out of its list's mask: not on screen.
            Vec2 lo{std::max(drawn.min.x, entry.clip.min.x), std::max(drawn.min.y, entry.clip.min.y)};
            Vec2 hi{std::min(drawn.Max().x, entry.clip.Max().x), std::min(drawn.Max().y, entry.clip.Max().y)};
            if (hi.x <= lo.x || hi.y <= lo.y) continue;
            drawn = {lo, hi - lo};
        }
        auto it = boxes.find(control);
        if (it == boxes.end()) {
            order.push_back(control);
            // Its own rectangle is where it takes a press, whatever it draws.
            const engine::Transform& t = control->GetTransform();
            boxes.emplace(control, t.HasRect() ? Union(drawn, BoxOf(t.WorldMatrix(), t.Rect())) : drawn);
        } else {
            it->second = Union(it->second, drawn);
        }
    }
    std::vector<RectArea> out;
    out.reserve(order.size());
    for (const SceneObject* control : order) out.push_back(boxes[control]);
    return out;
}

BannerSpot PlaceBanner(Vec2 canvas, bool top, const std::vector<RectArea>& controls) {
    std::vector<Vec2> sizes;
    // Gives widths 640, 620 and so on to 320 at height 100, then heights 90 to 50 at width 320.
    // The order is the order of preference.
    for (float w = FullSize.x; w >= NarrowestWidth; w -= 20) sizes.emplace_back(w, FullSize.y);
    for (float h = FullSize.y - Step; h >= LowestHeight; h -= Step) sizes.emplace_back(NarrowestWidth, h);
    const float halfW = canvas.x * 0.5f, halfH = canvas.y * 0.5f;
    // All sizes are tried at one inset before moving 10 further in, so a small strip at the edge
    // beats a full one away from it.
    for (float inset = 0; inset < canvas.y; inset += Step) {
        for (Vec2 size : sizes) {
            if (size.x > canvas.x || inset + size.y > canvas.y) continue;
            const float y0 = top ? halfH - inset - size.y : -halfH + inset, y1 = y0 + size.y;
            std::vector<std::pair<float, float>> blocked;
            for (const RectArea& c : controls) {
                if (c.min.y - Margin >= y1 || c.Max().y + Margin <= y0) continue;
                // Widened by half the strip, the range holds the strip's centre rather than its
                // sides. A control from x 100 to 300 blocks a 320-wide strip's centre between -66
                // and 466; at -66 the strip ends at 94, 6 short of the control.
                blocked.emplace_back(c.min.x - Margin - size.x * 0.5f, c.Max().x + Margin + size.x * 0.5f);
            }
            if (auto x = NearestFree(0, -halfW + size.x * 0.5f, halfW - size.x * 0.5f, std::move(blocked)))
                return {{*x, (y0 + y1) * 0.5f}, size, true};
        }
    }
    // A canvas 600 wide gets a 600 x 100 strip here, flush with the edge and centred over whatever
    // is there.
    const Vec2 size{std::min(FullSize.x, canvas.x), FullSize.y};
    return {{0, top ? halfH - size.y * 0.5f : -halfH + size.y * 0.5f}, size, false};
}

void BannerKeeper::Place() {
    SceneObject* strip = GetGameObject();
    SceneObject* canvas = strip->Parent();
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || !canvas || !strip->ActiveInHierarchy()) return;
    // The strip's own canvas is skipped, or a strip that can be pressed would count as a control
    // and dodge itself.
    const BannerSpot spot =
        PlaceBanner(canvas->GetTransform().Size(), top, ControlBoxes(engine::UISystem::Of(*engine), canvas));
    auto& t = strip->GetTransform();
    // The spot is measured from the canvas's centre. With anchors and pivot in the middle, the
    // anchored position is that centre and the size delta is the strip's whole size.
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetAnchoredPosition(spot.centre);
    t.SetSizeDelta(spot.size);
    // A lower strip, smaller words; a narrower one wraps them.
    if (engine::Text* text = label.Get()) text->SetFontSize(fontSize * std::min(1.0f, spot.size.y / FullSize.y));
}

} // namespace zavrel::plugin
