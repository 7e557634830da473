#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/bridge/IPlugin.h"

namespace testsupport {

// Stands in for the advertising plug-in: knows exactly its methods and their
// signatures (anything else is a missing method, as on a phone), records
// every call from any thread, answers with scripted results or failures, and
// sends the messages a test asks for.
class ScriptedPlugin : public engine::IPlugin {
public:
    struct Call {
        std::string method;
        std::string signature;
        std::vector<engine::Boxed> args;
        std::thread::id thread;
        // The argument as text ("" when absent).
        std::string Arg(std::size_t index) const;
    };

    // Registered in the running engine under the class name of the settings.
    static std::shared_ptr<ScriptedPlugin> Install();
    static std::shared_ptr<ScriptedPlugin> Install(const std::string& className);

    // Results of calls that give one; unset: false, 0 or "".
    void SetResult(const std::string& method, engine::BoxedResult value);
    // The method throws this text until cleared with an empty one.
    void FailOn(const std::string& method, std::string message);
    // Runs inside every call, on the caller's thread.
    void OnCall(std::function<void(const Call&)> hook);

    // Queued for the receiver object "QuillonCallbackManager"; delivered on
    // the next frame. False once the engine has ended.
    bool Send(const std::string& method, const std::string& argument = "");
    bool SendTo(const std::string& objectName, const std::string& method, const std::string& argument);

    std::vector<Call> Calls() const;
    std::vector<Call> CallsOf(const std::string& method) const;
    std::size_t CountOf(const std::string& method) const;
    // Method names in call order.
    std::vector<std::string> Methods() const;
    void ClearCalls();

    void OnRegistered(engine::MessageSender send) override;
    std::optional<engine::BoxedResult> CallStatic(const std::string& method, const std::string& signature,
                                                  std::span<const engine::Boxed> args) override;

private:
    mutable std::mutex mutex;
    std::vector<Call> calls;
    std::map<std::string, engine::BoxedResult> results;
    std::map<std::string, std::string> failures;
    std::function<void(const Call&)> hook;
    engine::MessageSender sender;
};

} // namespace testsupport
