#pragma once
#include <string>

namespace engine {

// What the drawing device says of itself, for device summaries and logs.
// All empty (no name) while nothing draws: headless, or no window open.
struct RendererInfo {
    std::string name; // the device ("llvmpipe (LLVM 15.0.6, 256 bits)"), or the renderer's own name
    std::string vendor;
    std::string version;     // "OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6", "OpenGL ES 3.2 ..."
    int maxTextureSize = 0;  // the longest side of a texture it takes, in pixels
    int memoryMegabytes = 0; // 0 when the device does not tell
    int shaderLevel = 0;     // the shading language version times ten (46 for 4.60); 0 without one
    bool supportsRenderTargets = false;

    bool Exists() const { return !name.empty(); }
};

// The renderer of the window open now; empty without one. Any thread.
RendererInfo CurrentRendererInfo();
// The window's renderer sets it when it opens and clears it (empty) when it closes.
void SetCurrentRendererInfo(RendererInfo info);

} // namespace engine
