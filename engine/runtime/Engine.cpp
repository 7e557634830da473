#include "engine/runtime/Engine.h"

#include <mutex>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/EngineModules.h"

namespace engine {
namespace {
Engine* current = nullptr;
std::uint64_t lastId = 0;

// What other threads may read of the running engine, under one lock: its
// main thread and its queue. Published by the engine's constructor and
// taken back by its destructor, so a worker never posts into a freed queue.
struct Published {
    std::thread::id mainThread;
    std::shared_ptr<MainThreadQueue> queue;
};
std::mutex publishedMutex;
Published published;

// A null engine clears both fields, after which IsMainThread answers false and PostToMainThread
// drops its work.
void Publish(const Engine* engine, std::shared_ptr<MainThreadQueue> queue) {
    std::lock_guard lock(publishedMutex);
    published.mainThread = engine ? engine->MainThreadId() : std::thread::id();
    published.queue = engine ? std::move(queue) : nullptr;
}
} // namespace

// Members are built in the order the class declares them, not the order listed here, so `options`
// and `queue` are ready when the asset store receives them.
Engine::Engine(EngineOptions opts)
    : options(std::move(opts)),
      routines(std::make_unique<RoutineScheduler>()),
      assets(std::make_unique<AssetStore>(options.assetsDir, *queue)),
      scene(std::make_unique<Scene>()) {
    scene->SetRoutineScheduler(routines.get());
    RegisterEngineAssetTypes(*assets);
    static std::once_flag componentsRegistered;
    // The component registry is shared by the whole process, so later engines skip this; asset
    // types are registered every time because each engine has its own store.
    std::call_once(componentsRegistered, [] { RegisterEngineComponents(ComponentRegistry::Global()); });
    id = ++lastId;
    previous = current;
    current = this;
    SetCurrent(this);
    Time::Bind(&time);
    // Done last, so other threads can post only once the engine is set up.
    Publish(this, queue);
}

Engine::~Engine() {
    // Work from other threads stops here: what the teardown would post could
    // never run anyway.
    queue->Close();
    if (current == this) Publish(previous, previous ? previous->queue : nullptr);
    // The scene goes first: its components' OnDestroy may still stop routines
    // or release assets.
    scene.reset();
    routines->StopAll();
    http.reset();
    // Last of what the run made: the scene's teardown and the routines may
    // still have used the managers.
    context.Clear();
    current = previous;
    SetCurrent(previous);
    Time::Bind(current ? &current->time : nullptr);
}

Engine* Engine::Current() { return current; }

bool Engine::IsMainThread() {
    std::lock_guard lock(publishedMutex);
    return published.queue && published.mainThread == std::this_thread::get_id();
}

std::thread::id Engine::RunningMainThreadId() {
    std::lock_guard lock(publishedMutex);
    return published.mainThread;
}

bool Engine::PostToMainThread(std::function<void()> work) {
    std::shared_ptr<MainThreadQueue> target;
    {
        std::lock_guard lock(publishedMutex);
        // The shared copy keeps the queue alive if the engine is destroyed before Post runs, and
        // posting outside the block avoids holding the lock meanwhile.
        target = published.queue;
    }
    return target && target->Post(std::move(work));
}

HttpClient& Engine::Http() {
    if (!http) http = std::make_unique<HttpClient>();
    return *http;
}

void Engine::Step(double unscaledDeltaTime) {
    if (unscaledDeltaTime < 0) unscaledDeltaTime = 0;
    // 1. Time: the scale is applied once here; everything later reads the cache.
    time.frameCount += 1;
    time.unscaledDeltaTime = unscaledDeltaTime;
    // With a `timeScale` of 0.5, a step of 0.02 gives a `deltaTime` of 0.01, while `unscaledTime`
    // still advances by 0.02.
    time.deltaTime = unscaledDeltaTime * time.timeScale;
    time.unscaledTime += unscaledDeltaTime;
    time.time += time.deltaTime;
    routines->SetTimes(time.time, time.unscaledTime, time.frameCount);

    phases[static_cast<std::size_t>(FramePhase::Input)].Invoke(); // 2
    // Polled before the drain, so work that the poll posts to the queue can run in this same
    // frame.
    if (http) http->Poll();                                       // 3
    queue->Drain();
    scene->RunStarts();                                            // 4
    scene->RunUpdates();                                           // 5
    routines->Step(time.time, time.unscaledTime, time.frameCount); // 6
    phases[static_cast<std::size_t>(FramePhase::Tweens)].Invoke(); // 7
    scene->RunLateUpdates();                                       // 8
    phases[static_cast<std::size_t>(FramePhase::Layout)].Invoke(); // 9
    phases[static_cast<std::size_t>(FramePhase::Draw)].Invoke();   // 10
    scene->EndFrame();                                             // 11
}

RoutineHandle Engine::StartRoutine(Task<void> routine, const Component* owner, std::string name) {
    // Without an owner the routine gets a null token and is tied to no component.
    return routines->Start(std::move(routine), owner ? owner->Token() : nullptr, std::move(name));
}

Connection Engine::AddPhaseHandler(FramePhase phase, std::function<void()> handler) {
    return phases[static_cast<std::size_t>(phase)].Connect(std::move(handler));
}

void Engine::SetFocus(bool value) {
    if (focused == value) return;
    // Stored before the event, so handlers that ask HasFocus see the new value.
    focused = value;
    focusChanged.Invoke(value);
}

void Engine::EndRun() {
    if (ended) return;
    // Set first, so a handler that calls EndRun again returns at once instead of raising the event
    // twice.
    ended = true;
    applicationQuit.Invoke();
}

void Engine::SetFullScreen(bool value) {
    if (fullScreen == value) return;
    fullScreen = value;
    fullScreenChanged.Invoke(value);
}

} // namespace engine
