#pragma once
#include <coroutine>

#include "engine/async/Awaiters.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace KestinCommon {

// Ends on the next frame.
struct WaitForUpdate {};

// The next frame, on the schedule of RoutineRunner.
struct WaitForUpdateCustomRunner {
    engine::Handle<engine::Component> RoutineRunner;
};

// `Time` seconds of scaled game time, on the schedule of RoutineRunner.
struct WaitForSecondCustomRunner {
    engine::Handle<engine::Component> RoutineRunner;
    float Time = 0;
};

// Waits on a chosen runner's schedule, for routines: `co_await
// AwaitPatchExtension::WaitForSecond(runner, 2)`. A runner destroyed before
// the wait ends (or already gone) drops the awaiting routine: it is never
// resumed and its frame is freed, as with a routine the runner owned. A
// runner that is not active and enabled gets a warning and the wait runs
// on the global schedule instead.
class AwaitPatchExtension {
public:
    static WaitForUpdateCustomRunner WaitForUpdate(engine::Component* runner);
    static WaitForSecondCustomRunner WaitForSecond(engine::Component* runner, float time);

    static engine::detail::TimedAwaiter GetAwaiter(const KestinCommon::WaitForUpdate&) { return engine::NextFrame(); }
    static engine::detail::BoundAwaiter GetAwaiter(const WaitForUpdateCustomRunner& request);
    static engine::detail::BoundAwaiter GetAwaiter(const WaitForSecondCustomRunner& request);

private:
    // The wait on `runner`, or on the global schedule (with the warning).
    static engine::detail::BoundAwaiter GetAwaiterReturnVoid(engine::detail::WaitKind kind, double seconds,
                                                             const engine::Handle<engine::Component>& runner);
};

inline auto operator co_await(const WaitForUpdate& request) { return AwaitPatchExtension::GetAwaiter(request); }
inline auto operator co_await(const WaitForUpdateCustomRunner& request) {
    return AwaitPatchExtension::GetAwaiter(request);
}
inline auto operator co_await(const WaitForSecondCustomRunner& request) {
    return AwaitPatchExtension::GetAwaiter(request);
}

} // namespace KestinCommon
