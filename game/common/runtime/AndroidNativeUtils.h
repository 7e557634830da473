#pragma once
#include <string>
#include <vector>

#include "engine/bridge/Boxed.h"

namespace KestinCommon {

// General helpers over the engine's plug-in bridge.
class AndroidNativeUtils {
public:
    // The object in the current-activity field of the engine's player class.
    static std::string GetCurrentActivity();
    // A void static method by class path and name; the class handle is
    // released afterwards, also when the call throws.
    static void StaticCall(const std::string& javaClassPath, const std::string& funcName,
                           const std::vector<engine::Boxed>& args = {});
};

} // namespace KestinCommon
