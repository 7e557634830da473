#pragma once
#include <string>

// What the debug window can show over the game: the frame time and the
// effects' pool report, drawn on the debug overlay. Shown or hidden from the
// debug window; one per running scene.
class DebugStatsOverlay {
public:
    static bool IsShown();
    static void Show();
    static void Hide();
    static void Toggle();

    // The lines it draws: "frame 16.7 ms (60 fps)", and the pool's report
    // ("no effects pool yet" before the first effect) followed by the
    // routines running, by name.
    static std::string FrameLine();
    static std::string PoolReport();
    static std::string RoutineReport();
};
