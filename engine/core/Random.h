#pragma once
#include <cstdint>

namespace engine {

// Engine-style uniform ranges on one seedable generator (main thread only).
class Random {
public:
    // [min, max) for max > min; min when equal; (max, min] when min > max.
    static int Range(int min, int max);
    // Both ends included; the order of the bounds does not matter.
    static float Range(float min, float max);
    // In [0, 1], both ends included.
    static float Value();
    static void InitState(std::uint32_t seed);
};

} // namespace engine
