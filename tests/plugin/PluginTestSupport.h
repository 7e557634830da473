/*
 * Lets a test drive the desktop plug-in the way the game does and see what it sends back. A test
 * calls the plug-in's static methods through the bridge, the answers arrive as scene messages at a
 * recording component, and the test takes the recorded list to compare it.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/Bridge.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "plugin/DesktopAdPlugin.h"
#include "support/TestWorld.h"

namespace plugintest {

// Stands where the game's receiver stands and writes down every message.
class Inbox : public engine::Component {
public:
    // The name is copied into a string that the handler holds by value, so each handler writes its
    // own name: "onReward" with "x" is kept as "onReward:x".
    Inbox() {
        for (const char* name : {"onPluginInitSuccess", "onPluginInitFailed", "onStuffTurnChanged", "onInviteCode",
                                 "onBannerShow", "onBannerClicked", "onBannerClose", "onInterstitialAdShow",
                                 "onInterstitialAdClicked", "onInterstitialAdClose", "onRewardedVideoAdPlayStart",
                                 "onRewardedVideoAdPlayClicked", "onReward", "onRewardedVideoAdClosed"}) {
            std::string method = name;
            RegisterMessage(method, [this, method](const std::string& args) { got.push_back(method + ":" + args); });
        }
    }
    // Swapping empties the record, so a second call gives only what came after the first.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(got);
        return out;
    }
    std::vector<std::string> got;
};

// The desktop plug-in in a headless test world, heard by an Inbox.
class PluginWorld {
public:
    using Options = zavrel::plugin::DesktopAdPlugin::Options;

    explicit PluginWorld(Options options = Options()) {
        plugin = zavrel::plugin::DesktopAdPlugin::Install(std::move(options));
        inbox = world.engine->GetScene().CreateObject("QuillonCallbackManager")->AddComponent<Inbox>();
    }
    static Options With(double videoSeconds, double fillRate, double coolDown, bool closesByItself = true) {
        Options options;
        options.settings.pluginVideoSeconds = videoSeconds;
        options.settings.pluginFillRate = fillRate;
        options.settings.pluginCoolDownSeconds = coolDown;
        options.closesByItself = closesByItself;
        return options;
    }

    template <class R = void, class... A>
    R Call(const std::string& method, A&&... args) {
        return engine::Bridge::CallStatic<R>(plugin->Settings().pluginClassName, method, std::forward<A>(args)...);
    }

    // Declared first and so destroyed last: the plug-in handle goes before the world, whose scene
    // holds the component that `inbox` points to.
    testsupport::TestWorld world;
    std::shared_ptr<zavrel::plugin::DesktopAdPlugin> plugin;
    Inbox* inbox = nullptr;
};

} // namespace plugintest
