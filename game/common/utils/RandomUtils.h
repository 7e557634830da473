#pragma once
#include <random>
#include <string>
#include <vector>

#include "engine/core/Random.h"

namespace KestinCommon {

// Chance rolls and picks. RandomHit, RandomItem and RandomItems use the
// engine's seedable generator (main thread only); RandomStr and RandomInt
// seed a fresh generator from the local clock, so two calls within one clock
// tick give the same result.
class RandomUtils {
public:
    // True with probability `percent`, a fraction (0.25 hits a quarter of the time).
    static bool RandomHit(float percent);
    // `size` letters A to Z; empty for size 0 or below.
    static std::string RandomStr(int size);
    // From min (included) to max (excluded); min when they are equal.
    // std::out_of_range when min > max.
    static int RandomInt(int min, int max);

    // A uniformly chosen element, or T{} (null for pointers) for an empty list.
    template <class T>
    static T RandomItem(const std::vector<T>& list) {
        if (list.empty()) return T{};
        return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }

    // Up to `count` distinct elements (by position) in random order; the
    // whole list shuffled when count is larger. The list is unchanged.
    template <class T>
    static std::vector<T> RandomItems(const std::vector<T>& list, int count) {
        std::vector<T> pool = list;
        std::vector<T> picked;
        for (int i = 0; i < count && !pool.empty(); ++i) {
            auto at = pool.begin() + engine::Random::Range(0, static_cast<int>(pool.size()));
            picked.push_back(std::move(*at));
            pool.erase(at);
        }
        return picked;
    }

private:
    static std::mt19937 ClockSeededGenerator();
};

} // namespace KestinCommon
