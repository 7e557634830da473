#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/RoutineScheduler.h"
#include "engine/core/Event.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/runtime/RunContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneHost.h"

namespace engine {

class AssetStore;
class HttpClient;

struct EngineOptions {
    std::string assetsDir;      // packaged assets root
    std::string dataDir;        // the application's private storage
    std::string configDir = {}; // the player's settings; empty: dataDir (left out by most callers)
};

// One running game: its scene, time, routines, main-thread queue and assets.
// One frame, in order: time step; input; main-thread queue; first-frame
// steps; updates; routines; tweens; late updates; layout; draw; destruction.
class Engine final : public SceneHost {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine() override;

    // The engine of this run; null when none exists.
    static Engine* Current();

    void Step(double unscaledDeltaTime);

    Scene& GetScene() override { return *scene; }
    RoutineScheduler& Routines() { return *routines; }
    // The run's own managers and caches; the current context while this
    // engine lives, emptied when it ends.
    RunContext& Context() { return context; }
    MainThreadQueue& Queue() override { return *queue; }
    AssetStore& Assets() { return *assets; }
    // Made on first use; polled every frame with the main-thread queue.
    HttpClient& Http();
    TimeState& TimeData() { return time; }
    const EngineOptions& Options() const { return options; }

    RoutineHandle StartRoutine(Task<void> routine, const Component* owner = nullptr, std::string name = {});

    // The thread this engine was made on, which runs its frames.
    std::thread::id MainThreadId() const { return mainThread; }
    // These three may be asked from any thread, of the running engine (the
    // one Current() names). With none running, no thread is the main thread
    // and posted work is dropped.
    static bool IsMainThread();
    static std::thread::id RunningMainThreadId();
    // False when the work was dropped: no engine runs, or it is shutting down.
    static bool PostToMainThread(std::function<void()> work);

    Connection AddPhaseHandler(FramePhase phase, std::function<void()> handler) override;

    // Raised with true when the application gains focus, false when it loses it.
    Event<bool> focusChanged;
    void SetFocus(bool focused);
    bool HasFocus() const { return focused; }

    // Whether the game wants to fill the screen. The window follows it
    // while there is one; without one it is only remembered.
    Event<bool> fullScreenChanged;
    void SetFullScreen(bool value);
    bool FullScreen() const { return fullScreen; }

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    // Raised once, by EndRun, when the run is over (whatever ended it) and
    // before anything is torn down: the moment to save.
    Event<> applicationQuit;
    void EndRun();

private:
    // First, so the run's objects are there for everything made after them.
    RunContext context;
    RunContext::Scope contextScope{context};
    EngineOptions options;
    TimeState time;
    // Shared with other threads through PostToMainThread, which may still
    // hold it while this engine is destroyed; it is closed first.
    std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
    std::unique_ptr<RoutineScheduler> routines;
    std::unique_ptr<AssetStore> assets;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Scene> scene;
    std::array<Event<>, static_cast<std::size_t>(FramePhase::Count)> phases;
    Engine* previous = nullptr;
    std::thread::id mainThread = std::this_thread::get_id();
    bool focused = true;
    bool fullScreen = false;
    bool quitRequested = false;
    bool ended = false;
};

} // namespace engine
