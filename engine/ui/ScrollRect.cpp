/*
 * Scrolls a content node by comparing its box with the viewport's, both in the viewport's local
 * space. Drags and wheel steps go through ScrollBy, and a set position is turned into an offset;
 * each then moves the content and calls Clamp. Clamp brings the content back into range and raises
 * onValueChanged if the normalised position differs from the last one recorded.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

SceneObject* ScrollRect::Viewport() const {
    if (SceneObject* v = viewport.Get()) return v;
    return GetGameObject();
}

// The outputs are usable only when this returns true. For content rotated against the viewport,
// the box is the upright one around its turned corners, so it can be larger than the content
// itself.
bool ScrollRect::Bounds(RectArea& contentBox, RectArea& viewBox) const {
    SceneObject* c = content.Get();
    SceneObject* view = Viewport();
    if (!c || !view) return false;
    viewBox = view->GetTransform().Rect();
    // Content corners in viewport space; the box around them.
    Affine2D toView = view->GetTransform().WorldMatrix().Inverse() * c->GetTransform().WorldMatrix();
    RectArea r = c->GetTransform().Rect();
    Vec2 corners[4] = {r.min, {r.Max().x, r.min.y}, {r.min.x, r.Max().y}, r.Max()};
    Vec2 lo = toView.Apply(corners[0]), hi = lo;
    for (Vec2 corner : corners) {
        Vec2 p = toView.Apply(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    contentBox = {lo, hi - lo};
    return true;
}

// The anchored position is changed in the parent's space, so the offset goes from viewport to
// world and then to the parent. ApplyVector is used because an offset must not pick up
// translation.
void ScrollRect::MoveContent(Vec2 viewportDelta) {
    SceneObject* c = content.Get();
    SceneObject* view = Viewport();
    if (!c || !view || (viewportDelta.x == 0 && viewportDelta.y == 0)) return;
    Vec2 world = view->GetTransform().WorldMatrix().ApplyVector(viewportDelta);
    Affine2D parentWorld;
    if (SceneObject* p = c->Parent()) parentWorld = p->GetTransform().WorldMatrix();
    Vec2 local = parentWorld.Inverse().ApplyVector(world);
    Transform& t = c->GetTransform();
    t.SetAnchoredPosition(t.AnchoredPosition() + local);
}

// Works on both axes, whatever the horizontal and vertical flags say.
void ScrollRect::Clamp() {
    RectArea box, view;
    if (!Bounds(box, view)) return;
    Vec2 pivot = content->GetTransform().Pivot();
    Vec2 offset;
    for (int axis : {0, 1}) {
        float lo = axis == 0 ? box.min.x : box.min.y, hi = axis == 0 ? box.Max().x : box.Max().y;
        float viewLo = axis == 0 ? view.min.x : view.min.y, viewHi = axis == 0 ? view.Max().x : view.Max().y;
        // Smaller content counts as grown to the viewport around its pivot.
        float excess = (viewHi - viewLo) - (hi - lo);
        // For a view of 0 to 100 and content at 20 to 80 with a top pivot of 1, the excess is 40
        // and all of it goes below, giving -20 to 80. The top is then 20 short, so the content
        // moves up by 20 and rests at the top.
        if (excess > 0) {
            float p = axis == 0 ? pivot.x : pivot.y;
            lo -= excess * p;
            hi += excess * (1 - p);
        }
        float shift = 0;
        if (lo > viewLo) shift = viewLo - lo;
        else if (hi < viewHi) shift = viewHi - hi;
        (axis == 0 ? offset.x : offset.y) = shift;
    }
    MoveContent(offset);
    Vec2 now = NormalizedPosition();
    if (now.x != lastNormalized.x || now.y != lastNormalized.y) {
        // Real positions lie in 0 to 1, so the starting -1 marks the first call, which records the
        // position without raising the event.
        bool first = lastNormalized.x < 0;
        // Stored before the event, so a listener that calls Clamp again does not raise it for the
        // same position.
        lastNormalized = now;
        if (!first) onValueChanged.Invoke(now);
    }
}

void ScrollRect::ScrollBy(Vec2 canvasDelta) {
    SceneObject* view = Viewport();
    if (!view) return;
    Vec2 delta = view->GetTransform().WorldMatrix().Inverse().ApplyVector(canvasDelta);
    // Axes are switched off after the conversion, so the flags refer to the viewport's own axes
    // even when it is rotated.
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    MoveContent(delta);
    Clamp();
}

Vec2 ScrollRect::NormalizedPosition() const {
    RectArea box, view;
    if (!Bounds(box, view)) return {};
    Vec2 out;
    for (int axis : {0, 1}) {
        float range = AxisOf(box.size, axis) - AxisOf(view.size, axis);
        // With content 300 wide, a view 100 wide and the content's left edge 50 before the view's,
        // the range is 200 and the value is 50 / 200 = 0.25.
        float value = range > 0 ? (AxisOf(view.min, axis) - AxisOf(box.min, axis)) / range : 0;
        SetAxis(out, axis, std::clamp(value, 0.0f, 1.0f));
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 value) {
    RectArea box, view;
    if (!Bounds(box, view)) return;
    Vec2 delta;
    for (int axis : {0, 1}) {
        float range = AxisOf(box.size, axis) - AxisOf(view.size, axis);
        // An axis where the content fits has no range to scroll, so its placement is left to
        // Clamp.
        if (range <= 0) continue;
        // The inverse of NormalizedPosition: 0.25 of a range of 200 puts the content's low edge 50
        // before the view's.
        float wanted = AxisOf(view.min, axis) - std::clamp(AxisOf(value, axis), 0.0f, 1.0f) * range;
        SetAxis(delta, axis, wanted - AxisOf(box.min, axis));
    }
    MoveContent(delta);
    Clamp();
}

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedPosition({NormalizedPosition().x, value}); }

void ScrollRect::OnDrag(const PointerEvent& e) { ScrollBy(e.delta); }

// At the default sensitivity, one notch away from the user moves the content down by 40 canvas
// units, or to the right in a horizontal-only view.
void ScrollRect::OnScroll(const PointerEvent& e) {
    Vec2 wheel = e.scrollDelta;
    // A plain wheel scrolls a horizontal-only view sideways.
    if (horizontal && !vertical && wheel.x == 0) wheel = {-wheel.y, 0};
    // Turning the wheel away from the user shows what is above.
    ScrollBy(Vec2{-wheel.x, -wheel.y} * scrollSensitivity);
}

void ScrollRect::Fields(FieldBinder& b) {
    b("content", content);
    b("viewport", viewport);
    b("horizontal", horizontal);
    b("vertical", vertical);
    b("scrollSensitivity", scrollSensitivity);
}

} // namespace engine
