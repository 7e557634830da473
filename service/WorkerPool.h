#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace feedback {

// A fixed number of threads running jobs in the order they came. The
// server's event threads never block on the store: what blocks runs here,
// so the number of threads is the number of requests served at once.
class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::string name);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once Stop has begun: the job will never run.
    bool Submit(std::function<void()> job);

    // Refuses new jobs, runs those already waiting, and joins the threads.
    void Stop();

private:
    void Work();

    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace feedback
