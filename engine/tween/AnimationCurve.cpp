#include "engine/tween/AnimationCurve.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Keys in time order: the authored vector itself when it is (the usual
// case), else a sorted copy kept in `scratch`.
const std::vector<Keyframe>& InOrder(const std::vector<Keyframe>& keys, std::vector<Keyframe>& scratch) {
    if (std::is_sorted(keys.begin(), keys.end(), EarlierKey)) return keys;
    scratch = keys;
    std::stable_sort(scratch.begin(), scratch.end(), EarlierKey);
    return scratch;
}

// The Hermite segment from `a` to `b` at s in [0, 1].
double Segment(const Keyframe& a, const Keyframe& b, double s) {
    const double dt = static_cast<double>(b.time) - a.time;
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1;
    const double h10 = s3 - 2 * s2 + s;
    const double h01 = -2 * s3 + 3 * s2;
    const double h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// The segment's antiderivative from s = 0 to `s`, in time units.
double SegmentArea(const Keyframe& a, const Keyframe& b, double s) {
    const double dt = static_cast<double>(b.time) - a.time;
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double s4 = s3 * s;
    const double H00 = s4 / 2 - s3 + s;
    const double H10 = s4 / 4 - 2 * s3 / 3 + s2 / 2;
    const double H01 = -s4 / 2 + s3;
    const double H11 = s4 / 4 - s3 / 3;
    return dt * (H00 * a.value + H10 * dt * a.outTangent + H01 * b.value + H11 * dt * b.inTangent);
}

// Area from the first key's time to `t` (which may lie outside the keys).
double AreaTo(const std::vector<Keyframe>& k, double t) {
    if (k.empty()) return 0;
    const double first = k.front().time;
    if (t <= first) return (t - first) * k.front().value;
    double area = 0;
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        const double t0 = k[i].time;
        const double t1 = k[i + 1].time;
        if (t1 <= t0) continue;
        if (t <= t1) return area + SegmentArea(k[i], k[i + 1], (t - t0) / (t1 - t0));
        area += SegmentArea(k[i], k[i + 1], 1);
    }
    return area + (t - k.back().time) * k.back().value;
}

} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keyframes) : keys(std::move(keyframes)) {}

float AnimationCurve::Evaluate(float time) const {
    std::vector<Keyframe> scratch;
    const std::vector<Keyframe>& k = InOrder(keys, scratch);
    if (k.empty()) return 0;
    if (time <= k.front().time) return k.front().value;
    if (time >= k.back().time) return k.back().value;
    auto next = std::upper_bound(k.begin(), k.end(), time, [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    // Two keys at one time: the later one holds from there on.
    if (b.time <= a.time) return b.value;
    return static_cast<float>(
        Segment(a, b, (static_cast<double>(time) - a.time) / (static_cast<double>(b.time) - a.time)));
}

double AnimationCurve::Integrate(float from, float to) const {
    std::vector<Keyframe> scratch;
    const std::vector<Keyframe>& k = InOrder(keys, scratch);
    return AreaTo(k, to) - AreaTo(k, from);
}

} // namespace engine
