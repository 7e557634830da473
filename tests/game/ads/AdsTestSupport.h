#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/GameRoot.h"
#include "game/ads/QuillonListeners.h"
#include "game/ads/SDKManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "support/ScriptedPlugin.h"
#include "support/TestWorld.h"

namespace adstest {

// A booted game over the scriptable plug-in: the root component, then the
// advertising facade, as start-up makes them.
class AdsWorld {
public:
    void Boot() {
        root = world.engine->GetScene().CreateObject("GameManager")->AddComponent<GameRoot>();
        SDKManager::Instance().Init();
        world.Frames(1);
    }
    void Switches(bool isOpen, bool skipADs) {
        root->isOpen = isOpen;
        root->skipADs = skipADs;
    }
    // Lets queued plug-in messages arrive.
    void Deliver() { world.Frames(1); }
    const std::vector<int>& TaskProcess() { return PlayerMananger::Instance().playerData().taskProcess; }

    testsupport::TestWorld world;
    std::shared_ptr<testsupport::ScriptedPlugin> plugin = testsupport::ScriptedPlugin::Install();
    GameManager* root = nullptr;
};

// Writes down what the client listener hears.
class RecordingClient : public QuillonNS::QuillonClientListener {
public:
    void onStuffTurnChanged(bool isOpen) override { heard.push_back(isOpen ? "turn:true" : "turn:false"); }
    void onInviteCode(const std::string& inviteCode) override { heard.push_back("invite:" + inviteCode); }
    std::vector<std::string> heard;
};

} // namespace adstest
