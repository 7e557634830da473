/*
 * Keeps the process-wide table of plug-ins by class name and ties each registration to the engine
 * that was current when it was made. A plug-in gets a callback that posts into that engine's queue
 * through a MessageChannel. Replacing, unregistering or the engine's end takes the entry out under
 * the registry lock; Retire then closes its channel and tells the plug-in. The engine's end is
 * noticed by a BridgeHost component placed in its scene.
 */
#include "engine/bridge/Bridge.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/bridge/PluginClass.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneHost.h"

namespace engine {

// Lives in each engine that has registrations; its end is the engine's end.
class BridgeHost : public Component {
public:
    explicit BridgeHost(std::uint64_t id) : engineId(id) {}
    void OnDestroy() override { Bridge::EngineEnded(engineId); }
    const std::uint64_t engineId;
};

namespace {

// Where a plug-in's messages go. Closed under its lock before the engine's
// queue goes away, so a plug-in thread never posts into a freed queue.
class MessageChannel {
public:
    explicit MessageChannel(SceneHost* target) : engine(target) {}

    bool Send(const std::string& objectName, const std::string& method, const std::string& argument) {
        // Held until the message is posted, so Close waits for a Send in progress.
        std::lock_guard lock(mutex);
        if (!engine) return false;
        // Copied so that the posted call captures the engine and not this channel, which may be
        // gone by the time the queue runs.
        SceneHost* target = engine;
        target->Queue().Post(
            [target, objectName, method, argument] { target->GetScene().SendMessageTo(objectName, method, argument); });
        // True means queued, not that an object received the message.
        return true;
    }

    void Close() {
        std::lock_guard lock(mutex);
        engine = nullptr;
    }

private:
    std::mutex mutex;
    SceneHost* engine;
};

struct Registration {
    std::shared_ptr<IPlugin> plugin;
    std::shared_ptr<MessageChannel> channel;
    std::uint64_t engineId = 0; // 0: made with no engine running
};

class PlayerActivity : public PluginClass {
public:
    PlayerActivity() {
        DefineField<std::string>(Bridge::CurrentActivityField,
                                 [] { return std::string("org.zavrel.engine.PlayerActivity@main"); });
    }
};

// The mutex guards the class table. The host fields are used outside it, by Register and
// EngineEnded.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, Registration> classes;
    // Kept apart from the table, so neither Unregister nor an engine's end can remove it.
    std::shared_ptr<IPlugin> player = std::make_shared<PlayerActivity>();
    Handle<SceneObject> host;
    std::uint64_t hostEngine = 0;
};

Registry& State() {
    // Never destroyed: threads may still report errors while statics go.
    static Registry* registry = new Registry();
    return *registry;
}

void EnsureHost(Registry& r, SceneHost& engine) {
    // One host serves all registrations of an engine; a different engine id or a lost host makes a
    // new one.
    if (r.host && r.hostEngine == engine.Id()) return;
    SceneObject* object = engine.GetScene().CreateObject("[Bridge]");
    object->AddComponent<BridgeHost>(engine.Id());
    // Without this a scene change could destroy the host, and its OnDestroy would retire the
    // plug-ins while the engine still runs.
    engine.GetScene().DontDestroyOnLoad(object);
    r.host = object;
    r.hostEngine = engine.Id();
}

void Retire(std::vector<Registration>& retired) {
    for (auto& old : retired) {
        // Closed first, so a message sent from within OnUnregistered is refused.
        old.channel->Close();
        old.plugin->OnUnregistered();
    }
}

} // namespace

void Bridge::Register(const std::string& className, std::shared_ptr<IPlugin> plugin) {
    if (!plugin) throw std::invalid_argument("Bridge::Register needs a plug-in for " + className);
    Registry& r = State();
    SceneHost* engine = SceneHost::Current();
    if (engine) EnsureHost(r, *engine);
    else Log::Warning("Bridge: " + className + " registered with no engine running; its messages go nowhere");

    Registration added{plugin, std::make_shared<MessageChannel>(engine), engine ? engine->Id() : 0};
    // Weak, so a plug-in that keeps its callback does not keep the channel alive; after retirement
    // the callback simply returns false.
    std::weak_ptr<MessageChannel> channel = added.channel;
    // Runs before the entry is in the table and without the lock, so Find does not return this
    // plug-in yet. When it replaces another, this call comes before the old one's OnUnregistered.
    plugin->OnRegistered(
        [channel](const std::string& objectName, const std::string& method, const std::string& argument) {
            auto open = channel.lock();
            return open && open->Send(objectName, method, argument);
        });

    std::vector<Registration> retired;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(className);
        if (it != r.classes.end()) {
            retired.push_back(std::move(it->second));
            it->second = std::move(added);
        } else {
            r.classes.emplace(className, std::move(added));
        }
    }
    Retire(retired);
}

bool Bridge::Unregister(const std::string& className) {
    Registry& r = State();
    std::vector<Registration> retired;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(className);
        if (it == r.classes.end()) return false;
        retired.push_back(std::move(it->second));
        r.classes.erase(it);
    }
    Retire(retired);
    return true;
}

std::shared_ptr<IPlugin> Bridge::Find(const std::string& className) {
    Registry& r = State();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(className);
    if (it != r.classes.end()) return it->second.plugin;
    // Checked after the table, so a plug-in registered under the player's name takes precedence
    // over the built-in one.
    if (className == PlayerActivityClass) return r.player;
    return nullptr;
}

void Bridge::EngineEnded(std::uint64_t engineId) {
    Registry& r = State();
    std::vector<Registration> retired;
    {
        std::lock_guard lock(r.mutex);
        for (auto it = r.classes.begin(); it != r.classes.end();) {
            if (it->second.engineId == engineId) {
                retired.push_back(std::move(it->second));
                // erase already returns the next entry, so the iterator advances only in the other
                // branch.
                it = r.classes.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A newer engine may have put its own host here, which must then stay.
    if (r.hostEngine == engineId) {
        r.host.Reset();
        r.hostEngine = 0;
    }
    // Outside the lock: a plug-in may log, and logging may call the bridge.
    Retire(retired);
}

} // namespace engine
