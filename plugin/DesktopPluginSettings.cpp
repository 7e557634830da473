/*
 * Reads the plug-in's settings from the asset store; a missing or unreadable asset costs a
 * warning, never the start of the plug-in.
 */
#include "plugin/DesktopPluginSettings.h"

#include "engine/assets/AssetStore.h"
#include "engine/assets/TextAssets.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"

namespace zavrel::plugin {

DesktopPluginSettings DesktopPluginSettings::FromAssets(engine::AssetStore& assets) {
    DesktopPluginSettings settings;
    auto asset = assets.Load<engine::JsonAsset>("Settings");
    if (!asset) {
        engine::Log::Warning("Desktop ads: no Settings asset; using built-in behaviour");
        return settings;
    }
    // Filled apart from the result, so an error part-way through leaves pure defaults and not a
    // mixture of read and built-in values.
    DesktopPluginSettings read;
    try {
        engine::FromJsonValue(asset->json, read);
        settings = read;
    } catch (const engine::JsonError& e) {
        engine::Log::Warning(std::string("Desktop ads: the Settings asset is broken (") + e.what() +
                             "); using built-in behaviour");
    }
    return settings;
}

} // namespace zavrel::plugin
