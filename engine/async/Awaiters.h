#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/async/RoutineScheduler.h"

// Waits for routines run by a RoutineScheduler. Each suspends the awaiting
// coroutine (a root or any child task under it) and lets the scheduler resume
// it in a later Step; none of them ends in the frame it was awaited in.
// Awaiting one outside such a routine throws std::logic_error into the
// awaiting coroutine.

namespace engine {

namespace detail {

struct TimedAwaiter {
    WaitKind kind;
    double seconds;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        WaitRequest request;
        request.kind = kind;
        request.seconds = seconds;
        RegisterWait(h, request);
    }
    void await_resume() const noexcept {}
};

// A timed wait made on the schedule of another object (its life token).
struct BoundAwaiter {
    WaitKind kind;
    double seconds;
    std::weak_ptr<LifeToken> runner;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        WaitRequest request;
        request.kind = kind;
        request.seconds = seconds;
        request.bound = true;
        request.boundTo = runner;
        RegisterWait(h, request);
    }
    void await_resume() const noexcept {}
};

struct PredicateAwaiter {
    std::function<bool()> predicate;
    std::exception_ptr error;

    bool await_ready() { return predicate(); }
    void await_suspend(std::coroutine_handle<> h) {
        WaitRequest request;
        request.kind = WaitKind::Predicate;
        request.predicate = &predicate;
        request.predicateError = &error;
        RegisterWait(h, request);
    }
    void await_resume() const {
        if (error) std::rethrow_exception(error);
    }
};

template <class T>
struct CompletionState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct CompletionState<void> {
    bool done = false;
    std::exception_ptr error;
};

} // namespace detail

// Resumes in the first Step of a later frame.
inline detail::TimedAwaiter NextFrame() { return {detail::WaitKind::NextFrame, 0}; }

// Scaled game time; seconds <= 0 behaves like NextFrame.
inline detail::TimedAwaiter WaitForSeconds(double seconds) { return {detail::WaitKind::GameTime, seconds}; }

// Unscaled time, so it still runs out while the game is paused.
inline detail::TimedAwaiter WaitForSecondsRealtime(double seconds) { return {detail::WaitKind::RealTime, seconds}; }

// The two waits above on the schedule of `runner` (an object's life token):
// when the runner is destroyed, or marked for destruction, before the wait
// ends, the awaiting routine is dropped (never resumed, its frame freed),
// as a routine owned by the runner would be. A null or dead runner drops it
// at once.
inline detail::BoundAwaiter NextFrameOn(const LifeTokenPtr& runner) { return {detail::WaitKind::NextFrame, 0, runner}; }
inline detail::BoundAwaiter WaitForSecondsOn(const LifeTokenPtr& runner, double seconds) {
    return {detail::WaitKind::GameTime, seconds, runner};
}

// Does not suspend if the predicate already holds; otherwise it is checked
// once per Step from the next frame on. A throwing predicate rethrows from
// the co_await.
inline detail::PredicateAwaiter WaitUntil(std::function<bool()> predicate) { return {std::move(predicate), nullptr}; }

inline detail::PredicateAwaiter WaitWhile(std::function<bool()> predicate) {
    return {[p = std::move(predicate)] { return !p(); }, nullptr};
}

// One-shot result that other engine code (loads, requests) fills in later on
// the main thread. Copies share one state; `co_await completion` waits until
// it is set and yields a copy of the value or rethrows the stored exception.
template <class T = void>
class Completion {
public:
    Completion() : state(std::make_shared<detail::CompletionState<T>>()) {}

    bool IsDone() const { return state->done; }

    // The first result wins; later calls return false and change nothing.
    template <class U = T>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, U&&>) bool SetResult(U&& value) {
        if (state->done) return false;
        state->value.emplace(std::forward<U>(value));
        state->done = true;
        return true;
    }

    bool SetResult() requires std::is_void_v<T> {
        if (state->done) return false;
        state->done = true;
        return true;
    }

    bool SetException(std::exception_ptr error) {
        if (state->done) return false;
        state->error =
            error ? error : std::make_exception_ptr(std::logic_error("Completion failed without an exception"));
        state->done = true;
        return true;
    }

    auto operator co_await() const noexcept { return Awaiter{state}; }

private:
    struct Awaiter {
        std::shared_ptr<detail::CompletionState<T>> state;

        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) const {
            detail::WaitRequest request;
            request.kind = detail::WaitKind::Flag;
            request.flag = &state->done;
            detail::RegisterWait(h, request);
        }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };

    std::shared_ptr<detail::CompletionState<T>> state;
};

} // namespace engine
