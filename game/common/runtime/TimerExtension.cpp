#include "game/common/runtime/TimerExtension.h"

#include "game/common/runtime/TimerManager.h"

namespace KestinCommon {

bool TimerExtension::IsRunning(const Timer* timer) { return timer && timer->CurrentState() == Timer::State::Running; }

void TimerExtension::TryKill(Timer* timer) {
    if (!timer || timer->CurrentState() == Timer::State::Killed) return;
    if (TimerManager* manager = timer->owner.Get()) {
        manager->KillTimer(*timer);
    } else {
        // Its scheduler is gone and nothing ticks it any more; a new one
        // would have nothing to remove.
        timer->SetCurrentState(Timer::State::Killed);
    }
}

engine::Completion<Timer::State> TimerExtension::GetAwaiter(Timer* timer) {
    engine::Completion<Timer::State> completion;
    if (!timer) {
        completion.SetResult(Timer::State::Killed);
    } else if (timer->CurrentState() == Timer::State::Killed || timer->CurrentState() == Timer::State::Completed) {
        // Already over: waiting for a change that never comes would hang.
        completion.SetResult(timer->CurrentState());
    } else {
        timer->AddAwaiter(completion);
    }
    return completion;
}

} // namespace KestinCommon
