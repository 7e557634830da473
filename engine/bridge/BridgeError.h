#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A failed static call: the class or member does not exist, or the plug-in
// failed inside the call.
class BridgeError : public std::runtime_error {
public:
    enum class Kind { ClassNotFound, NoSuchMethod, NoSuchField, PluginFailed, WrongResult };

    BridgeError(Kind errorKind, const std::string& message) : std::runtime_error(message), kind(errorKind) {}
    Kind GetKind() const noexcept { return kind; }

private:
    Kind kind;
};

} // namespace engine
