/*
 * Wraps two bridge operations, a static field read and a static void call, each through a class
 * handle made on the stack for that call, so no handle is kept between calls.
 */
#include "game/common/runtime/AndroidNativeUtils.h"

#include "engine/bridge/Bridge.h"

namespace KestinCommon {

std::string AndroidNativeUtils::GetCurrentActivity() {
    engine::ClassHandle player(engine::Bridge::PlayerActivityClass);
    return player.GetStatic<std::string>(engine::Bridge::CurrentActivityField);
}

void AndroidNativeUtils::StaticCall(const std::string& javaClassPath, const std::string& funcName,
                                    const std::vector<engine::Boxed>& args) {
    engine::ClassHandle javaClass(javaClassPath);
    javaClass.Invoke(funcName, engine::ResultKind::Void, args);
}

} // namespace KestinCommon
