#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/Script.h"

namespace engine {
class Engine;
class OffscreenRenderer;
class SceneObject;
} // namespace engine

namespace zavrel {

class ScriptHooks;

// Plays an automation script against a running engine, between frames, in
// steps of `fixedDt`. Clicks, taps and typing go through the UI's pointer
// hit-testing like a player's, keys through the input step as the keyboard's
// do; each of them, and each plug-in message, is followed by one frame, as
// the rest of the frame that read the input would run. Without hooks, the commands that need the game (plugin, ads, dump)
// fail.
class ScriptRunner {
public:
    ScriptRunner(engine::Engine& engine, double fixedDt, ScriptHooks* hooks = nullptr);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Asked between frames; true stops the script as failed (a signal).
    void SetInterrupt(std::function<bool()> shouldStop) { interrupted = std::move(shouldStop); }

    // Runs the commands in order until the end, `quit`, the game quitting or
    // the first failure. Returns the exit code: 0 passed, 1 failed.
    int Run(const Script& script);
    // "file:line: command path: what went wrong" after a failed run.
    const std::string& Failure() const { return failure; }
    bool QuitByScript() const { return quit; }

private:
    // Empty when the command passed, else what went wrong.
    std::string Execute(const ScriptCommand& command);
    std::string Frames(long long count);
    std::string Wait(double seconds);
    // The live object at `path`, or the reason there is none.
    engine::SceneObject* Find(const std::string& path, std::string& error);
    // A pointer click at the centre of `node`, refused when something else
    // is under it.
    std::string ClickNode(engine::SceneObject* node);
    std::string Click(const ScriptCommand& command);
    std::string Type(const ScriptCommand& command);
    std::string Plugin(const ScriptCommand& command);
    std::string ExpectActive(const ScriptCommand& command);
    std::string Screenshot(const std::string& file);
    std::string Dump(const std::string& file);

    engine::Engine& engine;
    double fixedDt;
    ScriptHooks* hooks;
    std::function<bool()> interrupted;
    std::unique_ptr<engine::OffscreenRenderer> renderer;
    std::string failure;
    bool quit = false;
};

} // namespace zavrel
