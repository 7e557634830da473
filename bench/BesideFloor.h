// One timed piece of work beside its floors, taking turns in the same loop,
// so all see the same machine. Reports `fps` (of the work), `floor_ms` and
// `x_floor` (the work's time over its floor's), and `copy_ms` and `x_copy`:
// the work's time over one opaque full-screen copy onto a target of the
// same size, the least any frame that shows a whole screen can cost.
#pragma once
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "BareCopies.h"

namespace benchgame {

// An opaque picture the size of the screen, copied onto a target the size
// of the screen: a row at a time, nothing blended.
class FullScreenCopy {
public:
    FullScreenCopy(int width, int height) {
        from = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        to = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!from || !to) return;
        SDL_FillRect(from, nullptr, SDL_MapRGBA(from->format, 90, 160, 230, 255));
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    }
    ~FullScreenCopy() {
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
    }
    FullScreenCopy(const FullScreenCopy&) = delete;
    FullScreenCopy& operator=(const FullScreenCopy&) = delete;
    void Copy() {
        if (from && to) SDL_BlitSurface(from, nullptr, to, nullptr);
    }

private:
    SDL_Surface* from = nullptr;
    SDL_Surface* to = nullptr;
};

// `untimed` runs first in each iteration, outside every clock.
template <class Timed, class Untimed>
void TimeBesideFloor(benchmark::State& state, BareCopies& floor, Timed timed, Untimed untimed, int width = 720,
                     int height = 1280) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    FullScreenCopy copy(width, height);
    floor.Draw();
    copy.Copy();
    double measured = 0, floors = 0, copies = 0;
    for (auto _ : state) {
        untimed();
        const Clock::time_point start = Clock::now();
        timed();
        const Clock::time_point done = Clock::now();
        floor.Draw();
        const Clock::time_point drawn = Clock::now();
        copy.Copy();
        const Clock::time_point copied = Clock::now();
        state.SetIterationTime(seconds(done - start));
        measured += seconds(done - start);
        floors += seconds(drawn - done);
        copies += seconds(copied - drawn);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = n / measured;
    state.counters["floor_ms"] = floors / n * 1000;
    state.counters["x_floor"] = measured / floors;
    state.counters["copy_ms"] = copies / n * 1000;
    state.counters["x_copy"] = measured / copies;
}

} // namespace benchgame
