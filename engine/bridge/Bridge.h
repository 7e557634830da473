#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/bridge/ClassHandle.h"
#include "engine/bridge/IPlugin.h"

namespace engine {

// The game's way into native plug-ins: static calls by class name and method
// name with boxed arguments. Plug-ins register under their class name; what
// they send back travels through the main-thread queue of the engine that was
// current at registration and is delivered between frames with
// Scene::SendMessageTo.
//
// A registration made while an engine runs lasts until that engine ends (or
// until it is unregistered or replaced), so each engine - each test - starts
// with no plug-ins. Register and Unregister on the main thread; Find and
// calls from any thread.
class Bridge {
public:
    // The engine's own player class; its "currentActivity" field names the
    // running activity. Always present.
    static constexpr const char* PlayerActivityClass = "org.zavrel.engine.PlayerActivity";
    static constexpr const char* CurrentActivityField = "currentActivity";

    // Replaces a plug-in registered under the same name.
    static void Register(const std::string& className, std::shared_ptr<IPlugin> plugin);
    static bool Unregister(const std::string& className);
    // Null when nothing is registered under that name.
    static std::shared_ptr<IPlugin> Find(const std::string& className);

    // Takes a handle, calls, releases the handle - also when the call throws.
    template <class R = void, class... A>
    static R CallStatic(const std::string& className, const std::string& method, A&&... args) {
        ClassHandle handle(className);
        return handle.CallStatic<R>(method, std::forward<A>(args)...);
    }

private:
    friend class BridgeHost;
    static void EngineEnded(std::uint64_t engineId);
};

} // namespace engine
