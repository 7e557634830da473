#pragma once
#include <functional>
#include <thread>

namespace KestinCommon {

// Runs work on the main thread of the running engine. The engine records
// which thread that is and publishes its queue when it is made, so there is
// nothing to install; once it has shut down, no thread is the main thread
// and dispatched work is dropped.
class MainThreadSynchronizer {
public:
    // The running engine's main thread; a default id when none runs.
    static std::thread::id MainThreadId();

    // On the main thread: runs `action` before returning (what it throws
    // reaches the caller). From any other thread: posts it to run later on
    // the main thread, between frames. Returns false when it was dropped
    // because no engine is running.
    static bool Dispatch(std::function<void()> action);
};

} // namespace KestinCommon
