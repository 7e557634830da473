/*
 * Fills a RendererInfo in two stages: first what SDL knows about any renderer, then, if the
 * renderer draws through OpenGL, the strings and memory size its context reports. GL functions are
 * looked up at run time through SDL rather than called directly. The query must run on the thread
 * where the renderer's context is current; elsewhere it falls back to SDL's own name and version.
 */
#include "engine/platform/sdl/SdlRendererInfo.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

// From the OpenGL headers, which the build does not otherwise need.
constexpr unsigned glVendor = 0x1F00;
constexpr unsigned glRenderer = 0x1F01;
constexpr unsigned glVersion = 0x1F02;
constexpr unsigned glShadingLanguageVersion = 0x8B8C;
constexpr unsigned glDedicatedMemoryNvx = 0x9047; // kilobytes

using GlGetString = const unsigned char* (*)(unsigned);
using GlGetIntegerv = void (*)(unsigned, int*);

std::string Text(GlGetString getString, unsigned name) {
    // glGetString may return null, from which a std::string must not be built.
    const unsigned char* text = getString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// "4.60 NVIDIA" gives 46, "OpenGL ES GLSL ES 3.20" gives 32.
int ShaderLevelOf(const std::string& version) {
    auto digit = std::find_if(version.begin(), version.end(), [](unsigned char c) { return std::isdigit(c); });
    if (digit == version.end()) return 0;
    std::size_t at = static_cast<std::size_t>(digit - version.begin());
    int major = 0;
    // Stopping at 100 keeps a long run of digits from overflowing: at most three are read.
    while (at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])) && major < 100)
        major = major * 10 + (version[at++] - '0');
    int minorTens = 0;
    // Only the first digit after the dot counts, so "4.60" is 4 * 10 + 6, and a version without a
    // minor part, such as "3", gives 30.
    if (at + 1 < version.size() && version[at] == '.' && std::isdigit(static_cast<unsigned char>(version[at + 1])))
        minorTens = version[at + 1] - '0';
    return major * 10 + minorTens;
}

} // namespace

RendererInfo QueryRendererInfo(SDL_Renderer* renderer) {
    RendererInfo out;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return out;
    out.name = info.name ? info.name : "SDL";
    out.maxTextureSize = std::max(info.max_texture_width, info.max_texture_height);
    out.supportsRenderTargets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;

    // SDL's OpenGL renderers leave their context current on the thread that
    // made them; the software renderer has none.
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    // The strings describe whichever context is current, so it must be this window's or they could
    // name another device.
    bool drawsWithGl = std::string(out.name).rfind("opengl", 0) == 0 && window && SDL_GL_GetCurrentContext() &&
                       SDL_GL_GetCurrentWindow() == window;
    auto getString = reinterpret_cast<GlGetString>(drawsWithGl ? SDL_GL_GetProcAddress("glGetString") : nullptr);
    if (!getString) {
        SDL_version linked{};
        SDL_GetVersion(&linked);
        out.vendor = "SDL";
        out.version = "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
                      std::to_string(linked.patch);
        return out;
    }
    if (std::string device = Text(getString, glRenderer); !device.empty()) out.name = device;
    out.vendor = Text(getString, glVendor);
    std::string version = Text(getString, glVersion);
    // Desktop drivers give the bare number; ES ones already say "OpenGL ES".
    out.version = version.rfind("OpenGL", 0) == 0 ? version : "OpenGL " + version;
    out.shaderLevel = ShaderLevelOf(Text(getString, glShadingLanguageVersion));
    // Without this extension the driver need not know the memory query, so the field keeps its
    // default.
    if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
        if (auto getIntegerv = reinterpret_cast<GlGetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"))) {
            int kilobytes = 0;
            getIntegerv(glDedicatedMemoryNvx, &kilobytes);
            out.memoryMegabytes = kilobytes / 1024;
        }
    }
    return out;
}

} // namespace engine
