#pragma once

namespace engine {

class AssetStore;
class ComponentRegistry;

// What every engine offers without being asked: the asset types its layers
// decode (pictures, sound clips) and their component types for templates.
void RegisterEngineAssetTypes(AssetStore& assets);
// Idempotent; the global registry gets them once per process.
void RegisterEngineComponents(ComponentRegistry& registry);

} // namespace engine
