#pragma once
#include <functional>

#include "app/CommandLine.h"

namespace engine {
class Engine;
struct DrawList;
} // namespace engine

namespace zavrel {

// A window is tried unless --headless is given or no display is named
// (DISPLAY or WAYLAND_DISPLAY).
bool WantsWindow(const Options& options);

// The list the last frame drew.
const engine::DrawList& FrameList(engine::Engine& engine);

enum class WindowRunResult { NoWindow, Finished, ScreenshotFailed };

// Opens the game's window and runs frames in real time (clamped steps) until
// the window is closed, the engine quits or `finished` says so. Mouse and
// keys go to the installed pointer sink (engine::SetPointerSink), else to the
// UI's input router; focus changes go to the engine.
// NoWindow when none could be opened; nothing has run then.
WindowRunResult RunInWindow(engine::Engine& engine, const Options& options, const std::function<bool()>& finished);

} // namespace zavrel
