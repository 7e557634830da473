#pragma once
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace engine {

template <class T = void>
class Task;

namespace detail {

// Symmetric transfer only keeps the stack flat when the compiler turns it
// into a tail call, which GCC does not do at -O0 or under AddressSanitizer.
// So whoever resumes a chain may install a driver on this thread: awaiting a
// task then hands the next coroutine to the driver's loop instead of calling
// into it. Without a driver, plain symmetric transfer is used.
struct TaskDriver {
    std::coroutine_handle<> next;

    // Runs `start` and every coroutine handed over after it, one at a time.
    static void Run(std::coroutine_handle<> start) {
        TaskDriver driver;
        struct Restore {
            TaskDriver* previous;
            ~Restore() { current = previous; }
        } restore{std::exchange(current, &driver)};
        for (std::coroutine_handle<> h = start; h; h = std::exchange(driver.next, {})) h.resume();
    }

    static std::coroutine_handle<> TransferTo(std::coroutine_handle<> h) noexcept {
        if (!current) return h;
        current->next = h;
        return std::noop_coroutine();
    }

    static inline thread_local TaskDriver* current = nullptr;
};

struct TaskPromiseBase {
    // Who to hand control back to when this task ends; empty for a root,
    // whose final suspension returns to whoever resumed it (the scheduler).
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) const noexcept {
            // The parent continues without a nested call, so long chains of
            // finished children don't grow the stack.
            std::coroutine_handle<> next = self.promise().continuation;
            return next ? TaskDriver::TransferTo(next) : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    void RethrowIfFailed() const {
        if (exception) std::rethrow_exception(exception);
    }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;

    Task<T> get_return_object() noexcept;

    template <class U = T>
    requires std::is_constructible_v<T, U&&>
    void return_value(U&& v) noexcept(std::is_nothrow_constructible_v<T, U&&>) { value.emplace(std::forward<U>(v)); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
};

} // namespace detail

// Lazy coroutine: nothing runs until it is awaited or handed to a
// RoutineScheduler. The Task owns its frame; destroying a suspended Task
// destroys the frame and, with it, every child Task that frame holds.
template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    explicit Task(Handle h) noexcept : handle(h) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool IsValid() const noexcept { return static_cast<bool>(handle); }
    bool IsDone() const noexcept { return handle && handle.done(); }

    // The finished task's value; rethrows what the task threw.
    decltype(auto) Result() const {
        if (!IsDone()) throw std::logic_error("Task::Result called before the task finished");
        handle.promise().RethrowIfFailed();
        if constexpr (!std::is_void_v<T>) return (*handle.promise().value);
    }

    // Awaiting an lvalue task leaves the value in it; awaiting a temporary
    // moves the value out.
    auto operator co_await() & noexcept { return Awaiter<false>{handle}; }
    auto operator co_await() && noexcept { return Awaiter<true>{handle}; }

    // For the scheduler, which drives root tasks by their handle.
    Handle RawHandle() const noexcept { return handle; }

private:
    template <bool MoveOut>
    struct Awaiter {
        Handle child;

        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) const noexcept {
            child.promise().continuation = parent;
            return detail::TaskDriver::TransferTo(child);
        }
        decltype(auto) await_resume() const {
            if (!child) throw std::logic_error("awaited an empty Task");
            child.promise().RethrowIfFailed();
            if constexpr (std::is_void_v<T>) {
                return;
            } else if constexpr (MoveOut) {
                return T(std::move(*child.promise().value));
            } else {
                return (*child.promise().value);
            }
        }
    };

    void Reset() noexcept {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }

    Handle handle;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

} // namespace detail

} // namespace engine
