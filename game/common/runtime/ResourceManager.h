#pragma once
#include <memory>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/async/Task.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/SingleModel.h"

namespace KestinCommon {

// The game's two ways to get an asset: packaged by path (synchronous) and
// addressed by name (asynchronous). Both yield null when there is none.
class ResourceManager : public SingleModel<ResourceManager> {
public:
    // No effect: start-up calls it so the singleton exists from then on.
    void Init() {}

    // `pathAssetName`: under the packaged root, no extension, '/' between folders.
    template <class T>
    static std::shared_ptr<T> PackagedLoad(const std::string& pathAssetName) {
        engine::Engine* engine = engine::Engine::Current();
        if (!engine) return nullptr;
        return engine->Assets().Load<T>(pathAssetName);
    }

    // Completes on a later frame with the asset, or with null when the load
    // fails; the asset stays loaded for the rest of the run.
    template <class T>
    static engine::Task<std::shared_ptr<T>> AddressedLoadAssetAsync(std::string assetName) {
        engine::Engine* engine = engine::Engine::Current();
        if (!engine) co_return nullptr;
        auto handle = engine->Assets().LoadAddressedAsync<T>(std::move(assetName));
        co_await *handle;
        if (handle->Status() != engine::LoadStatus::Succeeded) co_return nullptr;
        co_return handle->Result();
    }
};

} // namespace KestinCommon
