/*
 * Turns a wait request naming a runner component into an awaiter bound to a life token, which
 * decides whether the waiting routine survives. The request holds only a handle, and the runner's
 * state is looked at when the awaiter is made. There are three outcomes: a gone runner gives an
 * empty token, an inactive one the global token, and an active one its own.
 */
#include "game/common/runtime/AwaitPatchExtension.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "game/common/utils/SceneUtils.h"

namespace KestinCommon {

namespace {

// Nothing destroys it: the schedule of routines nobody owns.
const engine::LifeTokenPtr& GlobalRunner() {
    // Made on the first call and shared by every later one; being static, it outlives the
    // components whose waits fall back on it.
    static const engine::LifeTokenPtr token = engine::MakeLifeToken();
    return token;
}

} // namespace

WaitForUpdateCustomRunner AwaitPatchExtension::WaitForUpdate(engine::Component* runner) {
    return {engine::Handle<engine::Component>(runner)};
}

WaitForSecondCustomRunner AwaitPatchExtension::WaitForSecond(engine::Component* runner, float time) {
    return {engine::Handle<engine::Component>(runner), time};
}

engine::detail::BoundAwaiter AwaitPatchExtension::GetAwaiter(const WaitForUpdateCustomRunner& request) {
    // The 0 is only a filler for the seconds, as this kind of wait counts a frame and not time.
    return GetAwaiterReturnVoid(engine::detail::WaitKind::NextFrame, 0, request.RoutineRunner);
}

engine::detail::BoundAwaiter AwaitPatchExtension::GetAwaiter(const WaitForSecondCustomRunner& request) {
    return GetAwaiterReturnVoid(engine::detail::WaitKind::GameTime, request.Time, request.RoutineRunner);
}

engine::detail::BoundAwaiter
AwaitPatchExtension::GetAwaiterReturnVoid(engine::detail::WaitKind kind, double seconds,
                                          const engine::Handle<engine::Component>& runner) {
    engine::Component* component = runner.Get();
    // Gone: a token that is already dead, so the routine is dropped at its wait.
    if (!component || SceneUtils::IsDestroyed(runner)) return {kind, seconds, {}};
    if (!component->IsActiveAndEnabled()) {
        engine::Log::Warning(component->ClassName() + " " + component->GetGameObject()->Name() +
                             " 没有激活，会导致协程启动失败。使用全局runner替换之，请速处理!");
        // The wait now hangs on the global token, so destroying the component later does not drop
        // the routine through it.
        return {kind, seconds, GlobalRunner()};
    }
    return {kind, seconds, component->Token()};
}

} // namespace KestinCommon
