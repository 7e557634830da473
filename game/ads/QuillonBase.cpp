#include "game/ads/QuillonBase.h"

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/ads/QuillonCallbackManager.h"

namespace QuillonNS {
namespace {

// Main thread only, like the receiver itself.
std::uint64_t receiverEngine = 0;

} // namespace

std::string QuillonBase::ToJson(const StringMap& data) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : data) object[key] = value;
    // Broken UTF-8 in a value must not cost the whole event.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void QuillonBase::InitCallbackManager() {
    engine::Log::Info("InitCallbackManager");
    engine::Log::Info("PluginSDK-version-" + PLUGIN_SDK_VERSION);
    engine::Engine* running = engine::Engine::Current();
    if (!running) {
        engine::Log::Warning("No engine is running, so the plug-in's messages have no receiver yet");
        return;
    }
    receiverEngine = running->Id();
    engine::SceneObject* object = running->GetScene().CreateObject("QuillonCallbackManager");
    QuillonCallbackManager* receiver = object->AddComponent<QuillonCallbackManager>();
    if (QuillonCallbackManager::Instance != receiver)
        engine::Log::Warning(
            "A QuillonCallbackManager had already been placed in the scene; remove it, the bridge makes its own");
}

void QuillonBase::RefreshCallbackManager() {
    engine::Engine* running = engine::Engine::Current();
    if (!running) return;
    // Only for a new engine: a receiver that went with its scene's teardown
    // must not come back while that teardown runs. Init restores one that was
    // removed mid-run.
    if (running->Id() == receiverEngine) return;
    QuillonCallbackManager::ResetRun();
    InitCallbackManager();
}

void QuillonBase::LogVersion() {
    LogEventNormal("tollmar_lib_ver", StringMap{{"name", "cp_orvel_sdk"}, {"value", PLUGIN_SDK_VERSION}});
    LogEventNormal("tollmar_lib_ver", StringMap{{"name", "engine_orvel"}, {"value", ENGINE_VERSION}});
}

} // namespace QuillonNS
