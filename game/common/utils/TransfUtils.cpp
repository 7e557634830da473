/*
 * Moves numbers, angles and vectors towards a target a step at a time, turns scene nodes to a
 * direction, and converts between directions, angles and curve points. The angle steps share one
 * wrapped difference, so they take the shorter way round, and the smooth steps share one rule that
 * slows them near the target. Cached Z angles come from a table held by the current run: until
 * BakeQuaterZ has filled it, ToQuaterZ hands back its input.
 */
#include "game/common/utils/TransfUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/runtime/RunContext.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

namespace {

using engine::Vec3;

// Zero counts as positive; the steps multiply it by a zero distance there, so the choice moves
// nothing.
float Sign(float x) { return x >= 0 ? 1.0f : -1.0f; }

// (to - from) reduced into [0, 360), minus 360 above 180.
float Wrapped(float from, float to) {
    float x = to - from;
    // floor, not truncation, keeps negative differences right: 350 to 10 gives -340, then 20; 10
    // to 350 gives 340, then -20. A half turn stays +180 whichever way it is asked.
    float w = x - std::floor(x / 360.0f) * 360.0f;
    return w > 180.0f ? w - 360.0f : w;
}

float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// How far one smooth step goes over a remaining distance d > 0.
float SmoothAmount(float d, float standStep, float standDistance, float minStepRatio) {
    // Avoids dividing by zero: any positive step then covers the whole distance at once.
    if (standDistance == 0) return standStep > 0 ? d : 0.0f;
    // With standStep 2, standDistance 10 and minStepRatio 0.1, a distance of 5 moves 1 and a
    // distance of 0.5 moves 0.2 instead of 0.1. Without that minimum the steps would shrink
    // forever and not arrive. The result may exceed d, so callers limit it.
    return std::max(minStepRatio, d / standDistance) * standStep;
}

// The run's baked table; the next run bakes its own.
struct ZTable {
    std::unique_ptr<float[]> baked;
};

std::unique_ptr<float[]>& BakedZ() { return engine::RunContext::Current().Get<ZTable>().baked; }

float FromCache(const std::unique_ptr<float[]>& cache, float degrees) {
    float reduced = degrees - std::floor(degrees / 360.0f) * 360.0f;
    // 359.6 rounds up to 360, so the index is clamped to stay inside the table.
    int index = static_cast<int>(std::lround(reduced));
    return cache[std::clamp(index, 0, TransfUtils::BakeCount - 1)];
}

} // namespace

Matrix4x4 Matrix4x4::Identity() {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

void TransfUtils::LookAtDirection(engine::SceneObject* node, Vec3 direction) {
    if (!node || !std::isfinite(direction.x) || !std::isfinite(direction.y)) return;
    if (direction.x == 0 && direction.y == 0) return;
    // Through the parent's inverse, so a turned or mirrored parent still
    // leaves the world right axis along the direction.
    engine::Vec2 local{direction.x, direction.y};
    if (engine::SceneObject* parent = node->Parent())
        local = parent->GetTransform().WorldMatrix().Inverse().ApplyVector(local);
    engine::Transform& t = node->GetTransform();
    // A negative x scale flips the node's right axis, so the vector is reversed to make up for it.
    if (t.LocalScale().x < 0) local = local * -1.0f;
    t.SetLocalRotation(std::atan2(local.y, local.x) * Rad2Deg);
}

float TransfUtils::LinearStep(float from, float to, float step) {
    return from + Sign(to - from) * std::min(std::fabs(to - from), step);
}

float TransfUtils::SmoothStep(float from, float to, float standStep, float standDistance, float minStepRatio) {
    float d = std::fabs(to - from);
    if (d == 0) return from;
    return from + Sign(to - from) * std::min(d, SmoothAmount(d, standStep, standDistance, minStepRatio));
}

float TransfUtils::DegreesStep(float from, float to, float step) {
    float w = Wrapped(from, to);
    // The result is not wrapped back: 350 to 10 with step 30 ends at 370, the same heading as 10.
    return from + Sign(w) * std::min(std::fabs(w), step);
}

float TransfUtils::AngleOffset(float from, float to) { return Wrapped(from, to); }

float TransfUtils::AngleDistance(float from, float to) { return std::fabs(Wrapped(from, to)); }

// The ratio is not limited, so above 1 it passes the target.
float TransfUtils::DegreesStepRatio(float from, float to, float ratio) { return from + Wrapped(from, to) * ratio; }

float TransfUtils::DegreesStepSmoothly(float from, float to, float standStep, float standDistance, float minStepRatio) {
    float w = Wrapped(from, to);
    float d = std::fabs(w);
    if (d == 0) return from;
    return from + Sign(w) * std::min(d, SmoothAmount(d, standStep, standDistance, minStepRatio));
}

Vec3 TransfUtils::Step(Vec3 from, Vec3 to, float step) {
    Vec3 delta = to - from;
    float d = Length(delta);
    // A zero distance has no direction to step along.
    if (d < step || d == 0) return to;
    return from + delta * (step / d);
}

Vec3 TransfUtils::StepSmoothly(Vec3 from, Vec3 to, float standStep, float standDistance, float minStepRatio) {
    Vec3 delta = to - from;
    float d = Length(delta);
    if (d == 0) return to;
    float s = SmoothAmount(d, standStep, standDistance, minStepRatio);
    // Lands exactly on the target instead of passing it.
    if (d < s) return to;
    return from + delta * (s / d);
}

float TransfUtils::SimpleDistance(Vec3 a, Vec3 b) {
    // Sum of the axis distances, without a square root: (3, 4, 0) from the origin gives 7, not 5.
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

float TransfUtils::SimpleMagnitude(Vec3 a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

Matrix4x4 TransfUtils::CreateOthoProjectionMatrix(Vec3 dir) {
    float length = Length(dir);
    // Written as a negation so that a NaN length is caught along with zero.
    if (!(length > 0) || !std::isfinite(length)) return Matrix4x4::Identity();
    const float n[3] = {dir.x / length, dir.y / length, dir.z / length};
    // Identity minus n times its transpose removes the part of a vector along `dir`, flattening it
    // onto the plane through the origin at right angles to it. For (0, 2, 0) the y row becomes
    // zero.
    Matrix4x4 r = Matrix4x4::Identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.m[row][col] -= n[row] * n[col];
    return r;
}

// Measured from +z towards +x, ignoring y: (1, 0, 0) gives 90. AngleToDir is the inverse for
// directions in the xz plane.
float TransfUtils::DirToAngle(Vec3 v) { return std::atan2(v.x, v.z) * Rad2Deg; }

Vec3 TransfUtils::AngleToDir(float angle) {
    float radians = angle * Deg2Rad;
    return {std::sin(radians), 0, std::cos(radians)};
}

float TransfUtils::GetCurWorldScreenAngle(Vec3 normalDir) {
    // Screen points of the origin and of the direction: the points themselves.
    Vec3 s0{};
    Vec3 s1 = normalDir;
    return std::atan2(s1.x - s0.x, s1.z - s0.z) * Rad2Deg;
}

void TransfUtils::BakeQuaterX() {}

void TransfUtils::BakeQuaterY() {}

void TransfUtils::BakeQuaterZ() {
    std::unique_ptr<float[]>& bakedZ = BakedZ();
    // Baking again in the same run keeps the existing table.
    if (bakedZ) return;
    auto table = std::make_unique<float[]>(BakeCount);
    for (int i = 0; i < BakeCount; ++i) table[i] = static_cast<float>(i);
    bakedZ = std::move(table);
}

void TransfUtils::BakeAllQuaterion() {
    BakeQuaterX();
    BakeQuaterY();
    BakeQuaterZ();
}

bool TransfUtils::IsZBaked() { return BakedZ() != nullptr; }

float TransfUtils::ToQuaterX(float, bool) { return 0; }

float TransfUtils::ToQuaterY(float, bool) { return 0; }

float TransfUtils::ToQuaterZ(float degress, bool fromCache) {
    if (!fromCache) return degress;
    // A cached answer is a whole degree reduced to one turn, so -90 is looked up as 270, while the
    // uncached path returns -90.
    if (const std::unique_ptr<float[]>& bakedZ = BakedZ()) return FromCache(bakedZ, degress);
    return degress;
}

TransfUtils::QuadraticBezierCurve::QuadraticBezierCurve(Vec3 from, Vec3 to, float height) : _from(from), _to(to) {
    Vec3 span = to - from;
    float distance = Length(span);
    // `height` is a fraction of the span: from (0, 0, 0) to (10, 0, 0) with 0.5, the control point
    // is (5, 5, 0) and the angle 45.
    _bezierPos = (from + to) * 0.5f + Vec3{0, distance * height, 0};
    Vec3 rise = _bezierPos - from;
    float lengths = distance * Length(rise);
    // From == to gives no direction, and so no angle.
    if (lengths > 0 && std::isfinite(lengths)) {
        // Rounding can push the cosine just past 1, where acos would give NaN.
        float cosine = std::clamp(Dot(span, rise) / lengths, -1.0f, 1.0f);
        _angle = std::acos(cosine) * Rad2Deg;
    }
}

Vec3 TransfUtils::QuadraticBezierCurve::EvaluatePos(float t) const {
    float u = 1 - t;
    // The curve reaches only halfway to the control point: in the example above, t = 0.5 gives (5,
    // 2.5, 0). t is not clamped here, unlike in EvaluateAngle.
    return _from * (u * u) + _bezierPos * (2 * u * t) + _to * (t * t);
}

float TransfUtils::QuadraticBezierCurve::EvaluateAngle(float t) const {
    float c = std::clamp(t, 0.0f, 1.0f);
    // Linear in t, from -45 through 0 to 45 for an angle of 45.
    return -_angle + (2 * _angle) * c;
}

} // namespace KestinCommon
