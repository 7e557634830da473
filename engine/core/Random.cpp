#include "engine/core/Random.h"

#include <cstdlib>
#include <random>
#include <string>

namespace engine {
namespace {

// ZAVREL_SEED, a whole number, makes a run's draws repeat from one run to
// the next (screenshots to compare, a bug to replay); anything else is ignored.
std::uint32_t FirstSeed() {
    if (const char* text = std::getenv("ZAVREL_SEED")) {
        try {
            std::size_t used = 0;
            unsigned long seed = std::stoul(text, &used);
            if (used == std::char_traits<char>::length(text)) return static_cast<std::uint32_t>(seed);
        } catch (const std::exception&) {}
    }
    return std::random_device{}();
}

std::mt19937& Generator() {
    static std::mt19937 generator{FirstSeed()};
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
