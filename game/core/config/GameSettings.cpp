#include "game/core/config/GameSettings.h"

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"

const GameSettings& GameSettings::Current() {
    static GameSettings settings;
    static std::uint64_t readFrom = 0;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || engine->Id() == readFrom) return settings;
    readFrom = engine->Id();
    settings = GameSettings();
    auto asset = engine->Assets().Load<engine::JsonAsset>("Settings");
    if (!asset) {
        engine::Log::Error("The Settings asset is missing; using built-in settings");
        return settings;
    }
    GameSettings read;
    try {
        engine::FromJsonValue(asset->json, read);
        settings = read;
    } catch (const engine::JsonError& e) {
        engine::Log::Error(std::string("The Settings asset is broken (") + e.what() + "); using built-in settings");
    }
    return settings;
}
