/*
 * Loads the starting template from the engine's asset store and instantiates it into the engine's
 * scene.
 */
#include "game/core/FirstScene.h"

#include <stdexcept>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/runtime/Engine.h"

engine::SceneObject* LoadFirstScene(engine::Engine& engine) {
    auto asset = engine.Assets().Load<engine::TemplateAsset>(FirstSceneTemplate);
    // Checked before anything is instantiated, so a missing template throws with the scene still
    // untouched.
    if (!asset) throw std::runtime_error(std::string("The first scene \"") + FirstSceneTemplate + "\" is missing");
    return engine::Instantiate(*asset, engine.GetScene(), nullptr, engine::ComponentRegistry::Global(),
                               engine.Assets());
}
