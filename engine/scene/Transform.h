#pragma once
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

struct RectArea {
    Vec2 min; // lower-left corner in the object's local space
    Vec2 size;
    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

// The axis-aligned box that holds `r` once `world` has placed it.
RectArea BoxOf(const Affine2D& world, RectArea r);

// Placement of a scene object relative to its parent (y up, rotation about z
// in degrees). Objects with a UI rectangle derive their local position from
// anchors, pivot and anchored position inside the parent's rectangle.
class Transform {
public:
    explicit Transform(SceneObject* placed) : owner(placed) {}

    // The object this transform places.
    SceneObject* GetGameObject() const { return owner; }

    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec3 LocalScale() const { return localScale; }
    void SetLocalScale(Vec3 s) { localScale = s; }
    float LocalRotation() const { return localRotation; }
    void SetLocalRotation(float degrees) { localRotation = degrees; }

    Affine2D LocalMatrix() const;
    Affine2D WorldMatrix() const;
    Vec3 Position() const;
    void SetPosition(Vec3 worldPosition);
    float Rotation() const { return WorldMatrix().RotationDegrees(); }
    Vec2 LossyScale() const { return WorldMatrix().Scale(); }
    Vec2 TransformPoint(Vec2 local) const { return WorldMatrix().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }

    // UI rectangle. Setting any of these turns the rectangle on.
    bool HasRect() const { return hasRect; }
    void EnableRect();
    Vec2 AnchorMin() const { return anchorMin; }
    Vec2 AnchorMax() const { return anchorMax; }
    Vec2 Pivot() const { return pivot; }
    Vec2 AnchoredPosition() const { return anchoredPosition; }
    Vec2 SizeDelta() const { return sizeDelta; }
    void SetAnchorMin(Vec2 v) {
        EnableRect();
        anchorMin = v;
    }
    void SetAnchorMax(Vec2 v) {
        EnableRect();
        anchorMax = v;
    }
    void SetAnchors(Vec2 min, Vec2 max) {
        EnableRect();
        anchorMin = min;
        anchorMax = max;
    }
    void SetPivot(Vec2 v) {
        EnableRect();
        pivot = v;
    }
    void SetAnchoredPosition(Vec2 v) {
        EnableRect();
        anchoredPosition = v;
    }
    void SetSizeDelta(Vec2 v) {
        EnableRect();
        sizeDelta = v;
    }
    // Size of the rectangle as laid out in the parent's rectangle.
    Vec2 Size() const;
    // The rectangle in the object's own local space (origin at the pivot).
    RectArea Rect() const;
    // Makes the rectangle this size whatever the anchors stretch.
    void SetSize(Vec2 size);

private:
    RectArea ParentRect() const;

    SceneObject* owner;
    Vec3 localPosition{};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;

    bool hasRect = false;
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
};

} // namespace engine
