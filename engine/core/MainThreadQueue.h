#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from any thread, run on the main thread between frames. Work
// posted while the queue drains runs on the next drain, so a handler that
// re-posts itself cannot starve the frame.
class MainThreadQueue {
public:
    // False, and the work dropped, once the queue is closed.
    bool Post(std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (closed) return false;
        pending.push_back(std::move(work));
        return true;
    }

    // Returns how many items ran.
    std::size_t Drain();

    // Its engine is shutting down: what is pending is dropped, and so is
    // everything posted from now on.
    void Close();
    bool IsClosed() const {
        std::lock_guard lock(mutex);
        return closed;
    }

    std::size_t PendingCount() const {
        std::lock_guard lock(mutex);
        return pending.size();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> pending;
    bool closed = false;
};

} // namespace engine
