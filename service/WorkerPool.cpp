/*
 * Runs queued jobs on a fixed set of threads. Submit appends under the lock and wakes one thread;
 * each thread loops in Work, taking the oldest job, until Stop has been called and the queue is
 * empty.
 */
#include "service/WorkerPool.h"

#include <pthread.h>

namespace feedback {

WorkerPool::WorkerPool(std::size_t count, std::string name) {
    // With no thread at all, accepted jobs would wait for ever.
    if (count == 0) count = 1;
    // Thread names are at most 15 characters.
    name.resize(std::min<std::size_t>(name.size(), 15));
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        threads.emplace_back([this] { Work(); });
        pthread_setname_np(threads.back().native_handle(), name.c_str());
    }
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard guard(lock);
        if (stopping) return false;
        jobs.push_back(std::move(job));
    }
    ready.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        std::lock_guard guard(lock);
        // A repeated call, such as the destructor's after an explicit Stop, finds nothing left to
        // join.
        if (stopping && threads.empty()) return;
        stopping = true;
    }
    ready.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    std::lock_guard guard(lock);
    threads.clear();
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock);
            ready.wait(guard, [&] { return stopping || !jobs.empty(); });
            // Waiting jobs still run after Stop: each holds a suspended
            // connection that must be answered.
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Run without the lock, so other threads can take jobs and a job may itself call Submit.
        job();
    }
}

} // namespace feedback
