/*
 * Works out where an object sits from its own local values and its ancestors', afresh on each
 * call, so a changed parent shows at once. Plain objects use the stored local position. Rectangles
 * derive x and y from anchors, pivot and the parent's rectangle, keeping only z from it. Upward
 * walks stop before the scene's hidden roots.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace engine {

// Takes the extremes of all four mapped corners, since under rotation any of them can be the
// outermost.
RectArea BoxOf(const Affine2D& world, RectArea r) {
    Vec2 corners[4] = {r.min, {r.Max().x, r.min.y}, {r.min.x, r.Max().y}, r.Max()};
    Vec2 lo = world.Apply(corners[0]), hi = lo;
    for (Vec2 c : corners) {
        Vec2 p = world.Apply(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi - lo};
}

RectArea Transform::ParentRect() const {
    SceneObject* p = owner->parent;
    if (!p || p->isSceneRoot || !p->transform.hasRect) return {};
    return p->transform.Rect();
}

void Transform::EnableRect() {
    if (hasRect) return;
    // Keep the current placement when an object becomes a UI rectangle.
    Vec3 position = localPosition;
    // Must precede the call below, which returns before adjusting the anchored position while this
    // is false.
    hasRect = true;
    SetLocalPosition(position);
}

Vec2 Transform::Size() const {
    if (!hasRect) return {};
    Vec2 parentSize = ParentRect().size;
    // Anchors 0 and 1 in a parent 200 wide with a delta of -20 give 180; equal anchors leave the
    // delta alone.
    return (anchorMax - anchorMin) * parentSize + sizeDelta;
}

RectArea Transform::Rect() const {
    Vec2 size = Size();
    // The pivot is the local origin: width 100 with pivot 0.5 starts at -50.
    return {Vec2{-pivot.x * size.x, -pivot.y * size.y}, size};
}

void Transform::SetSize(Vec2 size) {
    EnableRect();
    Vec2 parentSize = ParentRect().size;
    sizeDelta = size - (anchorMax - anchorMin) * parentSize;
}

Vec3 Transform::LocalPosition() const {
    if (!hasRect) return localPosition;
    RectArea parentRect = ParentRect();
    Vec2 anchorLow = parentRect.min + anchorMin * parentRect.size;
    Vec2 anchorHigh = parentRect.min + anchorMax * parentRect.size;
    Vec2 reference = anchorLow + (anchorHigh - anchorLow) * pivot;
    Vec2 p = reference + anchoredPosition;
    return {p.x, p.y, localPosition.z};
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition = p;
    if (!hasRect) return;
    Vec3 current = LocalPosition();
    // Anchored position adds one to one, so shifting it by the error lands exactly on p.
    anchoredPosition = anchoredPosition + Vec2{p.x - current.x, p.y - current.y};
}

Affine2D Transform::LocalMatrix() const {
    Vec3 p = LocalPosition();
    return Affine2D::Compose({p.x, p.y}, localRotation, {localScale.x, localScale.y});
}

Affine2D Transform::WorldMatrix() const {
    Affine2D m = LocalMatrix();
    for (SceneObject* p = owner->parent; p && !p->isSceneRoot; p = p->parent) m = p->transform.LocalMatrix() * m;
    return m;
}

Vec3 Transform::Position() const {
    Affine2D m = WorldMatrix();
    float z = localPosition.z;
    // Depths simply add up; ancestors' scale and rotation don't affect them.
    for (SceneObject* p = owner->parent; p && !p->isSceneRoot; p = p->parent) z += p->transform.localPosition.z;
    return {m.tx, m.ty, z};
}

void Transform::SetPosition(Vec3 worldPosition) {
    Affine2D parentWorld;
    float parentZ = 0;
    if (SceneObject* p = owner->parent; p && !p->isSceneRoot) {
        parentWorld = p->transform.WorldMatrix();
        parentZ = p->transform.Position().z;
    }
    Vec2 local = parentWorld.Inverse().Apply({worldPosition.x, worldPosition.y});
    SetLocalPosition({local.x, local.y, worldPosition.z - parentZ});
}

} // namespace engine
