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
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(work));
    }

    // Returns how many items ran.
    std::size_t Drain();

    std::size_t PendingCount() const {
        std::lock_guard lock(mutex);
        return pending.size();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> pending;
};

} // namespace engine
