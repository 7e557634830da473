#pragma once
#include <atomic>
#include <mutex>

// Base of the game's plain manager singletons: `class X : public SingleModel<X>`
// gets one process-wide X, created on first access and kept for the whole
// run. Set-up lives in each manager's own Init, called by its owner.
template <class T>
class SingleModel {
public:
    SingleModel() = default;
    SingleModel(const SingleModel&) = delete;
    SingleModel& operator=(const SingleModel&) = delete;

    // Safe from any thread: creation is locked with a second test inside the
    // lock, so two racing first reads make one object. Later reads take no
    // lock. A throwing constructor leaves it unset for the next attempt.
    static T& Instance() {
        T* existing = _instance.load(std::memory_order_acquire);
        if (existing) return *existing;
        std::lock_guard guard(_lock);
        existing = _instance.load(std::memory_order_relaxed);
        if (!existing) {
            // Never freed: singletons live until the process ends.
            existing = new T();
            _instance.store(existing, std::memory_order_release);
        }
        return *existing;
    }

private:
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex _lock;
};
