/*
 * Draws random values from two sources: RandomHit uses the engine's shared generator, while
 * RandomStr and RandomInt build a new one from the clock on each call and leave the engine's
 * sequence untouched.
 */
#include "game/common/utils/RandomUtils.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/core/Clock.h"

namespace KestinCommon {

std::mt19937 RandomUtils::ClockSeededGenerator() {
    return std::mt19937(static_cast<std::uint32_t>(engine::Clock::LocalTicks() & 0xFFFF'FFFF));
}

// The comparison is strict, so a fraction of 0 does not hit even on a roll of exactly 0.
bool RandomUtils::RandomHit(float percent) { return engine::Random::Range(0.0f, 1.0f) < percent; }

std::string RandomUtils::RandomStr(int size) {
    std::string text;
    if (size <= 0) return text;
    std::mt19937 generator = ClockSeededGenerator();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    text.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // The library may round a draw up to 1.0; keep it on Z.
        int letter = std::min(static_cast<int>(unit(generator) * 26), 25);
        // A draw of 0.5 gives letter 13, which is N.
        text.push_back(static_cast<char>('A' + letter));
    }
    return text;
}

int RandomUtils::RandomInt(int min, int max) {
    if (min > max) throw std::out_of_range("RandomInt needs min <= max");
    if (min == max) return min;
    std::mt19937 generator = ClockSeededGenerator();
    // This distribution includes both ends, hence the minus one: min 1 and max 4 can give 1, 2 or
    // 3.
    std::uniform_int_distribution<long long> range(min, static_cast<long long>(max) - 1);
    return static_cast<int>(range(generator));
}

} // namespace KestinCommon
