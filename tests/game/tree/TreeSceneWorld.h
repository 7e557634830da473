/*
 * Gives tests a bare engine world with one canvas, under which they hang templates loaded by path.
 * The constructor registers the component types, initialises the player record in the world's data
 * folder and builds uiRoot; the canvas and whatever Add loads both go through Build, so they land
 * in the same scene.
 */
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/SceneObject.h"
#include "game/GameRoot.h"
#include "game/core/PlayerMananger.h"
#include "support/TestWorld.h"

namespace treetest {

// The shipped tree-scene and effects templates on a 720x1280 canvas, with a
// fresh player record and nothing else of the game.
class TreeSceneWorld : public ::testing::Test {
protected:
    TreeSceneWorld() {
        // Must come before the first Build, which resolves the component types of a template
        // through this registry.
        RegisterGameComponents(engine::ComponentRegistry::Global());
        PlayerMananger::Instance().Init(world.data.path.string());
        nlohmann::ordered_json canvas = {
            {"name", "UIRoot"},
            {"components",
             {{{"type", "Canvas"}},
              {{"type", "CanvasScaler"}, {"referenceResolution", {720, 1280}}, {"matchWidthOrHeight", 0.5}}}}};
        auto asset = engine::TemplateAsset::FromJson(canvas, "UIRoot");
        uiRoot = Build(*asset, nullptr);
    }

    engine::SceneObject* Add(const std::string& path) {
        auto asset = world.engine->Assets().Load<engine::TemplateAsset>(path);
        // Fails the test without ending it; the caller then gets null and has to check before
        // using it.
        EXPECT_TRUE(asset) << path;
        return asset ? Build(*asset, uiRoot) : nullptr;
    }
    PlayerData& Player() { return PlayerMananger::Instance().playerData(); }

    testsupport::TestWorld world;
    engine::SceneObject* uiRoot = nullptr;

private:
    engine::SceneObject* Build(const engine::TemplateAsset& asset, engine::SceneObject* parent) {
        return engine::Instantiate(asset, world.engine->GetScene(), parent, engine::ComponentRegistry::Global(),
                                   world.engine->Assets());
    }
};

} // namespace treetest
