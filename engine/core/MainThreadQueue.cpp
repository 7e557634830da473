/*
 * Takes the whole pending list out under the lock and runs or frees it outside, so that work may
 * post to the same queue without deadlocking.
 */
#include "engine/core/MainThreadQueue.h"

#include <exception>

#include "engine/core/Log.h"

namespace engine {

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(pending);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            // Logged and swallowed, so one failing item does not stop those behind it.
            Log::Exception(e);
        } catch (...) {
            Log::Exception(std::string_view("unknown exception in main-thread work"));
        }
    }
    return batch.size();
}

void MainThreadQueue::Close() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        closed = true;
        dropped.swap(pending);
    }
    // Freed outside the lock: a closure's destructor may post again.
}

} // namespace engine
