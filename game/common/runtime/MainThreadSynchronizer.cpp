/*
 * Runs work in place when the caller is already on the engine's main thread and otherwise queues
 * it there; empty work returns false unrun.
 */
#include "game/common/runtime/MainThreadSynchronizer.h"

#include "engine/runtime/Engine.h"

namespace KestinCommon {

std::thread::id MainThreadSynchronizer::MainThreadId() { return engine::Engine::RunningMainThreadId(); }

bool MainThreadSynchronizer::Dispatch(std::function<void()> action) {
    if (!action) return false;
    if (engine::Engine::IsMainThread()) {
        action();
        return true;
    }
    return engine::Engine::PostToMainThread(std::move(action));
}

} // namespace KestinCommon
