#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/ComponentRegistry.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/ScenePath.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/GameRoot.h"
#include "game/core/FirstScene.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowBase.h"
#include "support/ScriptedPlugin.h"
#include "support/TestWorld.h"

namespace testsupport {

// The game as a player meets it, headless: the shipped assets and first
// scene, a scriptable plug-in with a video always ready, a temporary data
// folder, a pinned clock and a seeded random. `Boot` plays the loading bar
// until the main screen is open.
class GameWorld {
public:
    // `beforeScene` runs after the plug-in is installed and before the first
    // scene exists: the place to write a PlayerData.json or set results.
    template <class F>
    explicit GameWorld(F&& beforeScene) : GameWorld(ZAVREL_ASSETS_DIR, std::string(), std::forward<F>(beforeScene)) {}
    // Other assets, or the data folder of an earlier run (empty: a new one).
    template <class F>
    GameWorld(std::string assetsDir, std::string dataDir, F&& beforeScene)
        : world(std::move(assetsDir), std::move(dataDir)) {
        RegisterGameComponents(engine::ComponentRegistry::Global());
        plugin->SetResult("hasRewardedVideoAd", true);
        beforeScene(*this);
        root = LoadFirstScene(*world.engine);
    }
    GameWorld() : GameWorld([](GameWorld&) {}) {}

    // Frames until the main screen is open and past its first frame; false
    // (and a test failure) when it never opens.
    bool Boot(int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            world.Frames(1);
            if (WindowBase* main = UIManager::Instance().FindWindow("MainUIWindow");
                main && main->winStatus == WindowStatus::Active) {
                world.Frames(1);
                return true;
            }
        }
        ADD_FAILURE() << "the main screen never opened";
        return false;
    }

    // Booted to the main screen as a returning player sees it: checked in
    // today, the tutorial done, the open switch on.
    bool BootToPlainMainScreen() {
        if (!Boot()) return false;
        PlayerMananger::Instance().dailyCheckModule.CheckToday();
        Player().guideState = GuideState::complete;
        Root().NoticeChangeOpen(true);
        Frames(1);
        return true;
    }

    void Frames(int count, double dt = 1.0 / 60) { world.Frames(count, dt); }
    void Seconds(double seconds, double dt = 1.0 / 60) { world.Seconds(seconds, dt); }

    engine::SceneObject* Find(std::string_view path) { return engine::FindPath(world.engine->GetScene(), path); }
    template <class T>
    T* Get(std::string_view path) {
        engine::SceneObject* node = Find(path);
        EXPECT_TRUE(node) << "nothing at " << path;
        T* component = node ? node->GetComponent<T>() : nullptr;
        EXPECT_TRUE(component) << path << " has no such component";
        return component;
    }
    std::string TextOf(std::string_view path) {
        auto* text = Get<engine::Text>(path);
        return text ? text->GetText() : std::string();
    }
    bool Active(std::string_view path) {
        engine::SceneObject* node = Find(path);
        EXPECT_TRUE(node) << "nothing at " << path;
        return node && node->ActiveInHierarchy();
    }

    // A real pointer click at the node's centre, through hit-testing, then
    // one frame. Fails the test when the node is missing or something else
    // took the click.
    void Click(std::string_view path) {
        engine::SceneObject* node = Find(path);
        ASSERT_TRUE(node) << "nothing at " << path;
        engine::SceneObject* hit = engine::UISystem::Of(*world.engine).Input().ClickCentre(node);
        bool onNode = false;
        for (engine::SceneObject* at = hit; at; at = at->Parent()) onNode = onNode || at == node;
        EXPECT_TRUE(onNode) << "the click at " << path << " landed on " << (hit ? hit->Name() : "nothing");
        world.Frames(1);
    }

    PlayerData& Player() { return PlayerMananger::Instance().playerData(); }
    GameManager& Root() { return *GameManager::Instance; }
    // The plug-in reports the video watched; the reward arrives next frame.
    void Reward() {
        plugin->Send("onReward", "");
        world.Frames(1);
    }

    TestWorld world;
    std::shared_ptr<ScriptedPlugin> plugin = ScriptedPlugin::Install();
    engine::SceneObject* root = nullptr;
};

} // namespace testsupport
