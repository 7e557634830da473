#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "engine/bridge/Boxed.h"

namespace engine {

// Sends a message with one string argument to the scene object of that name.
// Safe from any thread: it is queued and delivered on the main thread between
// frames. False when the engine it was bound to has ended.
using MessageSender =
    std::function<bool(const std::string& objectName, const std::string& method, const std::string& argument)>;

// A plug-in class reached by its class name. Calls may come from any thread
// (error reports are made from the thread that logs), so an implementation
// guards whatever such calls share.
class IPlugin {
public:
    virtual ~IPlugin() = default;

    // Called by Bridge::Register on the main thread, before the class can be called.
    virtual void OnRegistered(MessageSender send) { (void)send; }
    // Called once the class can no longer be called: unregistered, replaced, or
    // its engine ended. Calls already running may still finish afterwards.
    virtual void OnUnregistered() {}

    // The static method with this name and signature; nullopt when there is none.
    virtual std::optional<BoxedResult> CallStatic(const std::string& method, const std::string& signature,
                                                  std::span<const Boxed> args) = 0;
    // A static field; nullopt when there is none.
    virtual std::optional<BoxedResult> GetStatic(const std::string& field, ResultKind kind) {
        (void)field;
        (void)kind;
        return std::nullopt;
    }
};

} // namespace engine
