#pragma once
#include <vector>

namespace engine {

// One key of a curve: the value at a time, and the slopes going in and out.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    template <class V>
    void Fields(V& v) {
        v("time", time);
        v("value", value);
        v("inTangent", inTangent);
        v("outTangent", outTangent);
    }
};

// A designer-made float over time: cubic Hermite between keys, held at the
// first and last value outside them. Authored in templates as
// {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 4}, ...]}.
// Keys are taken in time order whatever order they are written in.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keyframes);

    // 0 for a curve without keys.
    float Evaluate(float time) const;
    // The exact area under the curve from `from` to `to` (negative when
    // `to` is before `from`), so motion driven by it is the same at any
    // frame rate.
    double Integrate(float from, float to) const;

    const std::vector<Keyframe>& Keys() const { return keys; }

    template <class V>
    void Fields(V& v) {
        v("keys", keys);
    }

private:
    std::vector<Keyframe> keys;
};

} // namespace engine
