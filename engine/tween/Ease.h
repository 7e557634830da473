#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

namespace engine {

// Easing curves: map normalised progress 0..1 to eased progress. Every curve
// returns exactly 0 at 0 and exactly 1 at 1; back and elastic curves leave
// 0..1 in between.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// How far the back curves swing past their ends (about 10% for OutBack).
inline constexpr float DefaultOvershoot = 1.70158f;

// `overshoot` is read by the back curves only.
double EvaluateEase(Ease ease, double t, double overshoot = DefaultOvershoot);

template <>
struct EnumNames<Ease> {
    static constexpr std::array<std::pair<std::string_view, Ease>, 21> entries{{
        {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},     {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},       {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine},   {"InExpo", Ease::InExpo},       {"OutExpo", Ease::OutExpo},
        {"InOutExpo", Ease::InOutExpo},   {"InBack", Ease::InBack},       {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack},   {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic},
        {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce}, {"InOutBounce", Ease::InOutBounce},
    }};
};

} // namespace engine
