#pragma once
#include <cstdint>

namespace engine {

struct TimeState {
    double deltaTime = 0; // scaled, of the current frame
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double time = 0; // scaled game time at the start of this frame
    double unscaledTime = 0;
    std::uint64_t frameCount = 0; // frames begun so far; 1 during the first frame
    double targetFrameRate = 60;  // frames per second the game aims for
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
    // The frame rate the game aims for (the window paces itself at 60 frames
    // a second, and headless runs step 1/60 by default). Always above 0.
    static double TargetFrameRate() { return current->targetFrameRate; }
    // Ignored unless above 0 (and finite).
    static void SetTargetFrameRate(double fps) {
        if (fps > 0 && fps < 1e9) current->targetFrameRate = fps;
    }

    static void Bind(TimeState* state) { current = state ? state : &fallback; }
    static TimeState& State() { return *current; }

private:
    static inline TimeState fallback{};
    static inline TimeState* current = &fallback;
};

} // namespace engine
