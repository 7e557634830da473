/*
 * Draws from one process-wide Mersenne Twister, seeded from the random device on first use. After
 * InitState, the same sequence of calls repeats the same values.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {

std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

// The first bound is included and the second is not, in either direction: Range(2, 5) gives 2 to
// 4, Range(5, 2) gives 3 to 5.
int Random::Range(int min, int max) {
    if (min == max) return min;
    if (min < max) {
        std::uniform_int_distribution<long long> d(min, static_cast<long long>(max) - 1);
        return static_cast<int>(d(Generator()));
    }
    std::uniform_int_distribution<long long> d(static_cast<long long>(max) + 1, min);
    return static_cast<int>(d(Generator()));
}

float Random::Value() {
    // 2^24 + 1 equally likely steps, so 0 and 1 are both reachable.
    constexpr std::uint32_t steps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> d(0, steps);
    return static_cast<float>(d(Generator())) / static_cast<float>(steps);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

} // namespace engine
