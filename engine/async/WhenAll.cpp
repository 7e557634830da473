/*
 * Runs each task as its own routine on the caller's scheduler and suspends the caller until all,
 * or the first, have ended. A wrapper coroutine around each task posts its outcome to shared
 * state, whose completions wake the caller. The caller's frame holds the handles, so leaving it
 * stops the rest.
 */
#include "engine/async/WhenAll.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/async/Awaiters.h"
#include "engine/async/RoutineScheduler.h"

namespace engine {
namespace {

// What the children report to the waiting routine.
struct Gathering {
    std::size_t remaining = 0;
    Completion<void> all;
    Completion<std::size_t> first;
};

// Stops, when the waiting routine's frame goes, the children still running.
struct Children {
    RoutineScheduler* scheduler = nullptr;
    std::vector<RoutineHandle> handles;
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (const RoutineHandle& handle : handles)
            if (handle.IsRunning()) scheduler->Stop(handle);
    }
};

// Reports when it goes, whether the child ended, threw or was stopped.
struct Report {
    std::shared_ptr<Gathering> gathering;
    std::size_t index;
    std::exception_ptr error;
    Report(std::shared_ptr<Gathering> gathering_, std::size_t index_)
        : gathering(std::move(gathering_)),
          index(index_) {}
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    // The error is stored before the count drops because the first result wins: if the last of
    // three tasks throws, the SetResult at zero changes nothing.
    ~Report() {
        if (error) {
            gathering->all.SetException(error);
            gathering->first.SetException(error);
        } else {
            gathering->first.SetResult(index);
        }
        if (--gathering->remaining == 0) gathering->all.SetResult();
    }
};

Task<void> Child(Task<void> task, std::shared_ptr<Gathering> gathering, std::size_t index) {
    Report report(std::move(gathering), index);
    try {
        co_await std::move(task);
    } catch (...) {
        // Caught so the failure reaches the waiter; escaping, it would be logged by the scheduler
        // and reported as success.
        report.error = std::current_exception();
    }
}

RoutineScheduler& CallersScheduler() {
    RoutineScheduler* scheduler = RoutineScheduler::Running();
    if (!scheduler) throw std::logic_error("WhenAll and WhenAny are awaited from a routine run by a RoutineScheduler");
    return *scheduler;
}

void StartChildren(Children& children, std::vector<Task<void>>& tasks, const std::shared_ptr<Gathering>& gathering) {
    children.scheduler = &CallersScheduler();
    // Set in full before any Start, since a child may end inside it: of three tasks, one ending at
    // once leaves 2, not 0.
    gathering->remaining = tasks.size();
    for (std::size_t i = 0; i < tasks.size(); ++i)
        children.handles.push_back(children.scheduler->Start(Child(std::move(tasks[i]), gathering, i)));
}

} // namespace

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    auto gathering = std::make_shared<Gathering>();
    // No child would ever lower the count, so waiting would never end.
    if (tasks.empty()) co_return;
    Children children;
    StartChildren(children, tasks, gathering);
    Completion<void> all = gathering->all;
    co_await all;
}

Task<std::size_t> WhenAny(std::vector<Task<void>> tasks) {
    if (tasks.empty()) throw std::invalid_argument("WhenAny needs at least one task");
    auto gathering = std::make_shared<Gathering>();
    Children children;
    StartChildren(children, tasks, gathering);
    Completion<std::size_t> first = gathering->first;
    // If tasks 0 and 2 both end while starting, this yields 0.
    co_return co_await first;
}

} // namespace engine
