#pragma once
#include <memory>

#include "engine/async/Awaiters.h"
#include "game/common/runtime/Timer.h"

namespace KestinCommon {

// Helpers that accept a timer that may be null.
class TimerExtension {
public:
    static bool IsRunning(const Timer* timer);
    static bool IsRunning(const std::shared_ptr<Timer>& timer) { return IsRunning(timer.get()); }

    // Kills through the timer's scheduler; null or already Killed: nothing.
    static void TryKill(Timer* timer);
    static void TryKill(const std::shared_ptr<Timer>& timer) { TryKill(timer.get()); }

    // Awaitable from an engine::Task routine: yields Completed when the timer
    // ran out (a following auto-kill does not change that) or Killed when it
    // was killed first. A timer already Completed or Killed yields that state
    // at once; a null timer yields Killed. The state callback is untouched.
    static engine::Completion<Timer::State> GetAwaiter(Timer* timer);
    static engine::Completion<Timer::State> GetAwaiter(const std::shared_ptr<Timer>& timer) {
        return GetAwaiter(timer.get());
    }
};

// `co_await timer` inside an engine::Task routine.
inline auto operator co_await(const std::shared_ptr<Timer>& timer) {
    return TimerExtension::GetAwaiter(timer).operator co_await();
}

} // namespace KestinCommon
