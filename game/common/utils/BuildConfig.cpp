/*
 * Reads the build configuration through the running engine's asset store and renders it as text.
 * Loading registers a JSON reader on the store when needed, then requests the asset; the text
 * methods only read fields already filled.
 */
#include "game/common/utils/BuildConfig.h"

#include "engine/assets/AssetStore.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/FilePathUtils.h"
#include "game/common/utils/StringUtils.h"

namespace KestinCommon {

std::string BuildConfig::CurConfigAssetPath() {
    return std::string(FilePathUtils::PackagedAssetFolderName) + "/" + std::string(CurConfigResPath) + ".json";
}

std::shared_ptr<const BuildConfig> BuildConfig::LoadCurrentBuildConfig() {
    engine::Engine* engine = engine::Engine::Current();
    // The store belongs to the engine, so callers must handle null when none is running.
    if (!engine) return nullptr;
    engine::AssetStore& store = engine->Assets();
    // Asked of the store itself, so another engine's store gets its own loader and repeated calls
    // register nothing twice.
    if (!store.HasLoader<BuildConfig>()) {
        // A file that does not read as a whole BuildConfig is none: the
        // store logs the reason and yields null.
        store.RegisterLoader<BuildConfig>({".json"}, [](const std::string& bytes, const std::string&) {
            auto config = std::make_shared<BuildConfig>();
            engine::FromJson(bytes, *config);
            return config;
        });
    }
    return store.Load<BuildConfig>(std::string(CurConfigResPath));
}

std::string BuildConfig::DefineStr() const {
    std::string joined;
    for (std::size_t i = 0; i < DefineList.size(); ++i) {
        // Separator before every entry but the first: {"A", "B"} gives "A;B", an empty list gives
        // "".
        if (i > 0) joined += ';';
        joined += DefineList[i];
    }
    return joined;
}

std::string BuildConfig::ToString() const {
    return PackageName + " " + VersionFlowConfig + " (" + DefineStr() +
           ") native:" + StringUtils::ToText(IsNativeBuild) + " lan:" + std::to_string(LanguageType);
}

} // namespace KestinCommon
