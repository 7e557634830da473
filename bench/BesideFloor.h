// One timed piece of work and its floor, taking turns in the same loop, so
// both see the same machine; reports `fps` (of the work), `floor_ms` and
// `x_floor` (the work's time over the floor's).
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

#include "BareCopies.h"

namespace benchgame {

// `untimed` runs first in each iteration, outside both clocks.
template <class Timed, class Untimed>
void TimeBesideFloor(benchmark::State& state, BareCopies& floor, Timed timed, Untimed untimed) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    floor.Draw();
    double measured = 0, floors = 0;
    for (auto _ : state) {
        untimed();
        const Clock::time_point start = Clock::now();
        timed();
        const Clock::time_point done = Clock::now();
        floor.Draw();
        const Clock::time_point copied = Clock::now();
        state.SetIterationTime(seconds(done - start));
        measured += seconds(done - start);
        floors += seconds(copied - done);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = n / measured;
    state.counters["floor_ms"] = floors / n * 1000;
    state.counters["x_floor"] = measured / floors;
}

} // namespace benchgame
