#pragma once
#include <string>

#include "engine/platform/RuntimePlatform.h"

namespace KestinCommon {

class ApplicationUtils {
public:
    // The system this build runs on (LinuxPlayer here).
    static engine::RuntimePlatform Platform() { return engine::CurrentPlatform(); }
    // The folder the packaged assets are read from in this run; empty
    // without an engine.
    static std::string PackagedDataPath();
    // Quits after half a second of game time, so a sound or a closing
    // animation can finish; returns at once. No engine: nothing happens.
    static void Quit();
};

} // namespace KestinCommon
