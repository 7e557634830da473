#pragma once
#include <array>

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}

namespace KestinCommon {

// Row-major 4x4 matrix; m[row][column].
struct Matrix4x4 {
    std::array<std::array<float, 4>, 4> m{};

    static Matrix4x4 Identity();
    bool operator==(const Matrix4x4&) const = default;
};

// Stepping toward a value or an angle, angle arithmetic, rotation caches and
// a quadratic arc. Angles are in degrees.
//
// This engine turns objects about z only, so a rotation is its z angle in
// degrees. A rotation about x or y has no such angle: ToQuaterX and ToQuaterY
// return 0 (no turn) and their bakes do nothing; the z cache works as
// described. There are no cameras: the canvas is the screen, so a screen
// point is the world point itself (its depth is z).
class TransfUtils {
public:
    static constexpr float Deg2Rad = 0.017453292f;
    static constexpr float Rad2Deg = 57.29578f;
    // One entry per whole degree from 0 to 360, so a rounded 360 has one.
    static constexpr int BakeCount = 361;

    // Turns the node about z so that its right (+x) axis points along the
    // direction in the world, as an object's angle here is the angle of its
    // right axis; z is ignored. A zero direction leaves it as it is.
    static void LookAtDirection(engine::SceneObject* node, engine::Vec3 direction);

    static float LinearStep(float from, float to, float step);
    // A zero stand distance takes the whole remaining distance in one step
    // when standStep is positive, none otherwise.
    static float SmoothStep(float from, float to, float standStep, float standDistance, float minStepRatio = 0.01f);
    // Not reduced into [0, 360): DegreesStep(355, 10, 30) is 370.
    static float DegreesStep(float from, float to, float step);
    // (to - from) wrapped into (-180, 180].
    static float AngleOffset(float from, float to);
    static float AngleDistance(float from, float to);
    static float DegreesStepRatio(float from, float to, float ratio);
    static float DegreesStepSmoothly(float from, float to, float standStep, float standDistance,
                                     float minStepRatio = 0.01f);
    // `to` once it is within `step`, and when from == to whatever the step.
    static engine::Vec3 Step(engine::Vec3 from, engine::Vec3 to, float step);
    static engine::Vec3 StepSmoothly(engine::Vec3 from, engine::Vec3 to, float standStep, float standDistance,
                                     float minStepRatio = 0.1f);
    static float SimpleDistance(engine::Vec3 a, engine::Vec3 b);
    static float SimpleMagnitude(engine::Vec3 a);
    // Projection onto the plane perpendicular to `dir`; the identity for a
    // zero (or not finite) direction, which has no plane.
    static Matrix4x4 CreateOthoProjectionMatrix(engine::Vec3 dir);
    // atan2(v.x, v.z) in degrees: 0 along +z, 90 along +x.
    static float DirToAngle(engine::Vec3 v);
    // (sin, 0, cos) of the angle: the inverse of DirToAngle. The y cache it
    // would round through is never baked here, so it is exact.
    static engine::Vec3 AngleToDir(float angle);
    // Without cameras the screen points are the world points: atan2 of the
    // direction's x over its z, in degrees.
    static float GetCurWorldScreenAngle(engine::Vec3 normalDir);

    static void BakeQuaterX();
    static void BakeQuaterY();
    static void BakeQuaterZ();
    static void BakeAllQuaterion();
    static bool IsZBaked();
    // From the cache (when baked): the nearest whole degree of `degress`
    // reduced into [0, 360), so 359.6 gives 360. Otherwise exact.
    static float ToQuaterX(float degress, bool fromCache);
    static float ToQuaterY(float degress, bool fromCache);
    static float ToQuaterZ(float degress, bool fromCache);

    // The arc of a thrown object from `from` to `to`, `height` times their
    // distance above their midpoint at its top.
    class QuadraticBezierCurve {
    public:
        QuadraticBezierCurve(engine::Vec3 from, engine::Vec3 to, float height);

        engine::Vec3 EvaluatePos(float t) const;
        // The pitch along the arc, from -angle at the start to +angle at the end.
        float EvaluateAngle(float t) const;

        engine::Vec3 From() const { return _from; }
        engine::Vec3 To() const { return _to; }
        engine::Vec3 ControlPoint() const { return _bezierPos; }
        float Angle() const { return _angle; }

    private:
        engine::Vec3 _from;
        engine::Vec3 _to;
        engine::Vec3 _bezierPos;
        float _angle = 0;
    };
};

} // namespace KestinCommon
