/*
 * Gathers the registration calls of the separate layers in two functions: one adds the picture and
 * audio loaders to a given asset store, the other adds the component types to a given registry.
 */
#include "engine/runtime/EngineModules.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioAssets.h"
#include "engine/fx/FxComponents.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/tween/TweenComponents.h"
#include "engine/ui/UIComponents.h"

namespace engine {

void RegisterEngineAssetTypes(AssetStore& assets) {
    RegisterPictureLoader(assets);
    RegisterAudioClipLoader(assets);
}

void RegisterEngineComponents(ComponentRegistry& registry) {
    RegisterUiComponents(registry);
    RegisterTweenComponents(registry);
    RegisterAudioComponents(registry);
    RegisterFxComponents(registry);
}

} // namespace engine
