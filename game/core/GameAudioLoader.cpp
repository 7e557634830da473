/*
 * Fetches audio clips asynchronously through the resource manager, making sure first that the
 * current engine's store can load them.
 */
#include "game/core/GameAudioLoader.h"

#include <utility>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioAssets.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/ResourceManager.h"

engine::Task<std::shared_ptr<engine::AudioClip>> GameAudioLoader::AsyncLoadAudioClip(std::string assetName) {
    // Start-up registers the decoder; a world set up without it still gets its sounds.
    if (engine::Engine* engine = engine::Engine::Current()) {
        // The check avoids registering a second loader over an existing one. It runs before the
        // load below, which needs the loader in place.
        if (!engine->Assets().HasLoader<engine::AudioClip>()) engine::RegisterAudioClipLoader(engine->Assets());
    }
    co_return co_await KestinCommon::ResourceManager::AddressedLoadAssetAsync<engine::AudioClip>(std::move(assetName));
}

std::shared_ptr<engine::AudioClip> GameAudioLoader::LoadAudioClip(const std::string&) { return nullptr; }
