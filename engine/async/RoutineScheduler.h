#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/LifeToken.h"

namespace engine {

namespace detail {

struct RoutineState {
    bool running = true;
    std::string name;
};

struct RoutineEntry;

enum class WaitKind { NextFrame, GameTime, RealTime, Predicate, Flag };

// What an awaiter hands the scheduler. The pointers point into the awaiter,
// which lives in the suspended frame, so they stay valid exactly as long as
// the wait can be evaluated.
struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0;
    const std::function<bool()>* predicate = nullptr;
    std::exception_ptr* predicateError = nullptr;
    const bool* flag = nullptr;
    // A wait made on another object's schedule: when that object is gone
    // (or marked for destruction) before the wait ends, the routine is
    // dropped as if it were the routine's owner.
    bool bound = false;
    std::weak_ptr<LifeToken> boundTo;
};

// Registers the wait of the routine the scheduler is resuming on this thread;
// `resumeAt` is the awaiting coroutine, which may be a child deep in the chain.
// Throws std::logic_error when no routine is being run.
void RegisterWait(std::coroutine_handle<> resumeAt, const WaitRequest& request);

} // namespace detail

// Weak view of a started routine; stays safe to query after the routine
// ended or its scheduler is gone.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const {
        auto s = state.lock();
        return s && s->running;
    }
    // The name it was started with; empty when it had none or is gone.
    std::string Name() const {
        auto s = state.lock();
        return s ? s->name : std::string();
    }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state(std::move(s)) {}
    std::weak_ptr<detail::RoutineState> state;
};

// Runs root routines on the main thread. The frame loop calls SetTimes at the
// top of a frame and Step once after the updates.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the task right away up to its first suspension. With an owner, the
    // routine is dropped (frame destroyed, never resumed) once the owner's
    // token is no longer alive or is marked as destroying. The name is for
    // people: the log lines about the routine and the debug overlay.
    RoutineHandle Start(Task<void> task, LifeTokenPtr owner = nullptr, std::string name = {});

    // The scheduler whose routine is running on this thread right now, or
    // null outside routines.
    static RoutineScheduler* Running();

    // Times that waits registered from now on are measured from.
    void SetTimes(double gameTime, double realTime, std::uint64_t frameCount);

    // Resumes every routine whose wait is over. frameCount must grow by at
    // least one per call: a wait never ends in the frame it was made in.
    void Step(double gameTime, double realTime, std::uint64_t frameCount);

    // Stopping the routine that is running right now takes effect at its
    // next suspension; it is not resumed again.
    void Stop(const RoutineHandle& handle);
    void StopOwnedBy(const LifeTokenPtr& owner);
    void StopAll();

    // Routines still running.
    std::size_t Count() const;
    // Their names, in start order; "(unnamed)" for those started without one.
    std::vector<std::string> RunningNames() const;

    double GameTime() const { return gameTime; }
    double RealTime() const { return realTime; }
    std::uint64_t FrameCount() const { return frameCount; }

private:
    friend void detail::RegisterWait(std::coroutine_handle<>, const detail::WaitRequest&);

    void Resume(detail::RoutineEntry& entry, std::coroutine_handle<> at);
    void AfterResume(detail::RoutineEntry& entry);
    void StopEntry(detail::RoutineEntry& entry);
    void Drop(detail::RoutineEntry& entry);
    bool WaitIsOver(detail::RoutineEntry& entry);
    void Compact();

    std::vector<std::unique_ptr<detail::RoutineEntry>> entries;
    double gameTime = 0;
    double realTime = 0;
    std::uint64_t frameCount = 0;
    int busyDepth = 0; // resumptions and frame destructions under way
    bool stepping = false;
    bool shuttingDown = false;
};

} // namespace engine
