/*
 * Plays the plug-in's side of the engine's bridge, so a test can see what the game calls and
 * script the answers. Once Install has registered an object, calls reach CallStatic, which records
 * each known one, runs the test's hook, then throws a scripted failure or returns a result. Send
 * and SendTo go the other way, through the sender that OnRegistered stores, and return false while
 * there is none. One mutex guards the records, scripts, hook and sender; the hook and sender are
 * copied under it and called after it is released.
 */
#include "support/ScriptedPlugin.h"

#include <set>
#include <stdexcept>

#include "engine/bridge/Bridge.h"
#include "game/core/config/GameSettings.h"

namespace testsupport {
namespace {

// The plug-in's methods as the game may call them.
const std::set<std::string>& Known() {
    // Name and JNI signature form one key, so the two onEvent overloads are separate entries.
    static const std::set<std::string> methods = {
        "init(Ljava/lang/String;)V",
        "showBannerAd(I)V",
        "dismissBannerAd()V",
        "hasInterstitialAd(Ljava/lang/String;)Z",
        "showInterstitialAd(Ljava/lang/String;)V",
        "hasRewardedVideoAd(Ljava/lang/String;)Z",
        "showRewardedVideoAd(Ljava/lang/String;)V",
        "logEvent(Ljava/lang/String;)V",
        "logEventStatus(Ljava/lang/String;Ljava/lang/String;)V",
        "logEventNormal(Ljava/lang/String;Ljava/lang/String;)V",
        "reportError(Ljava/lang/String;)V",
        "onEvent(Ljava/lang/String;)V",
        "onEvent(Ljava/lang/String;Ljava/lang/String;)V",
        "onEventMap(Ljava/lang/String;Ljava/lang/String;)V",
        "onEventValue(Ljava/lang/String;Ljava/lang/String;I)V",
    };
    return methods;
}

engine::BoxedResult Default(const std::string& signature) {
    // A JNI signature ends with its return type: "showBannerAd(I)V" ends in V and gives monostate,
    // "hasInterstitialAd(Ljava/lang/String;)Z" gives false. The signature must not be empty.
    switch (signature.back()) {
    case 'Z': return false;
    case 'I': return 0;
    case ';': return std::string();
    default: return std::monostate{};
    }
}

} // namespace

std::string ScriptedPlugin::Call::Arg(std::size_t index) const {
    return index < args.size() ? engine::ToText(args[index]) : std::string();
}

std::shared_ptr<ScriptedPlugin> ScriptedPlugin::Install() { return Install(GameSettings::Current().pluginClassName); }

std::shared_ptr<ScriptedPlugin> ScriptedPlugin::Install(const std::string& className) {
    auto plugin = std::make_shared<ScriptedPlugin>();
    engine::Bridge::Register(className, plugin);
    return plugin;
}

void ScriptedPlugin::SetResult(const std::string& method, engine::BoxedResult value) {
    std::lock_guard lock(mutex);
    // Keyed by name alone, so one value answers both onEvent overloads; its type is not checked
    // against the signature.
    results[method] = std::move(value);
}

void ScriptedPlugin::FailOn(const std::string& method, std::string message) {
    std::lock_guard lock(mutex);
    // An empty message lifts the failure, matching CallStatic, which reads empty text as no
    // failure.
    if (message.empty()) failures.erase(method);
    else failures[method] = std::move(message);
}

void ScriptedPlugin::OnCall(std::function<void(const Call&)> value) {
    std::lock_guard lock(mutex);
    hook = std::move(value);
}

bool ScriptedPlugin::Send(const std::string& method, const std::string& argument) {
    return SendTo("QuillonCallbackManager", method, argument);
}

bool ScriptedPlugin::SendTo(const std::string& objectName, const std::string& method, const std::string& argument) {
    engine::MessageSender send;
    {
        std::lock_guard lock(mutex);
        // Copied out because game code handling the message may call the plug-in again, and
        // CallStatic takes this same lock.
        send = sender;
    }
    return send && send(objectName, method, argument);
}

std::vector<ScriptedPlugin::Call> ScriptedPlugin::Calls() const {
    std::lock_guard lock(mutex);
    return calls;
}

std::vector<ScriptedPlugin::Call> ScriptedPlugin::CallsOf(const std::string& method) const {
    std::lock_guard lock(mutex);
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.method == method) out.push_back(c);
    return out;
}

// Takes no lock here, since CallsOf locks for itself.
std::size_t ScriptedPlugin::CountOf(const std::string& method) const { return CallsOf(method).size(); }

std::vector<std::string> ScriptedPlugin::Methods() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.method);
    return out;
}

void ScriptedPlugin::ClearCalls() {
    std::lock_guard lock(mutex);
    // Scripted results, failures and the hook stay in place.
    calls.clear();
}

void ScriptedPlugin::OnRegistered(engine::MessageSender send) {
    std::lock_guard lock(mutex);
    sender = std::move(send);
}

std::optional<engine::BoxedResult> ScriptedPlugin::CallStatic(const std::string& method, const std::string& signature,
                                                              std::span<const engine::Boxed> args) {
    // An unknown pair such as "onEvent(I)V" leaves no record and does not run the hook.
    if (!Known().contains(method + signature)) return std::nullopt;
    Call call{method, signature, std::vector<engine::Boxed>(args.begin(), args.end()), std::this_thread::get_id()};
    std::function<void(const Call&)> run;
    std::string failure;
    engine::BoxedResult result = Default(signature);
    {
        // Everything is settled before the hook runs, so a SetResult or FailOn made inside it
        // counts from the next call.
        std::lock_guard lock(mutex);
        calls.push_back(call);
        run = hook;
        if (auto it = failures.find(method); it != failures.end()) failure = it->second;
        if (auto it = results.find(method); it != results.end()) result = it->second;
    }
    // Outside the lock: the hook may log, and a logged error comes back here.
    if (run) run(call);
    // The call is already recorded and the hook has run by now; a failure wins over a scripted
    // result.
    if (!failure.empty()) throw std::runtime_error(failure);
    return result;
}

} // namespace testsupport
