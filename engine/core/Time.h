#pragma once
#include <cstdint>

namespace engine {

struct TimeState {
    double deltaTime = 0;          // scaled, of the current frame
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double time = 0;               // scaled game time at the start of this frame
    double unscaledTime = 0;
    std::uint64_t frameCount = 0;  // frames begun so far; 1 during the first frame
};

// Read-only view of the running engine's time, as game code expects it.
// Time scale is applied once at the top of each frame.
class Time {
public:
    static float DeltaTime() { return static_cast<float>(current->deltaTime); }
    static float UnscaledDeltaTime() { return static_cast<float>(current->unscaledDeltaTime); }
    static double GameTime() { return current->time; }
    static double UnscaledTime() { return current->unscaledTime; }
    static double RealtimeSinceStartup() { return current->unscaledTime; }
    static std::uint64_t FrameCount() { return current->frameCount; }
    static float TimeScale() { return static_cast<float>(current->timeScale); }
    // Takes effect from the next frame's time step.
    static void SetTimeScale(double scale) { current->timeScale = scale < 0 ? 0 : scale; }

    static void Bind(TimeState* state) { current = state ? state : &fallback; }
    static TimeState& State() { return *current; }

private:
    static inline TimeState fallback{};
    static inline TimeState* current = &fallback;
};

} // namespace engine
