// A template from any bytes, read and built with the engine's own
// components over the shipped assets: refused with a message or built, and
// the built tree destroyed again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzSupport.h"

namespace {

engine::Engine& World() {
    static std::unique_ptr<engine::Engine> engine = [] {
        const auto data = std::filesystem::temp_directory_path() / "zavrel-template-fuzz";
        std::filesystem::create_directories(data);
        return std::make_unique<engine::Engine>(engine::EngineOptions{ZAVREL_ASSETS_DIR, data.string()});
    }();
    return *engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Quiet();
    engine::Engine& engine = World();
    std::shared_ptr<engine::TemplateAsset> asset;
    try {
        asset = engine::TemplateAsset::FromJson(engine::ParseJsonDocument(fuzzsupport::Text(data, size)),
                                                "templates/Fuzz.json");
    } catch (const engine::JsonError&) {
        return 0;
    }
    engine::SceneObject* built = engine::TryInstantiate(*asset, engine.GetScene(), nullptr,
                                                        engine::ComponentRegistry::Global(), engine.Assets());
    if (built) engine.GetScene().DestroyImmediate(built);
    return 0;
}
