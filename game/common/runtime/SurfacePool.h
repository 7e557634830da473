#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Component;
class Graphic;
} // namespace engine

namespace KestinCommon {

// How something is drawn, shared by every renderer that looks alike.
struct SurfaceDescription {
    std::string name;
};

// Per-renderer values laid over a shared description.
struct SurfacePropertyBlock {
    std::map<std::string, float> values;
};

// What a renderer wants to look like; the pool finds or makes a description for it.
class ISurfaceProperties {
public:
    virtual ~ISurfaceProperties() = default;
    // True when a description made for `other` fits these properties.
    virtual bool CheckSurface(const ISurfaceProperties& other) const = 0;
    virtual std::shared_ptr<SurfaceDescription> MakeSurface(const std::string& matName) const = 0;
    // The properties a description stands for.
    virtual std::shared_ptr<ISurfaceProperties> FillWithSurface(const SurfaceDescription& surface) const = 0;
    virtual bool UsePropertyBlock() const = 0;
    virtual void UpdatePropertyBlock(SurfacePropertyBlock& block) const = 0;
};

// Shares surface descriptions between renderers with matching properties.
// This engine's renderers have no surface slot (materials and shaders do not
// exist here; a picture and a colour are all they draw with), so giving one
// to a renderer changes nothing on it; the sharing, the names and the
// per-renderer values are kept, and Apply returns what the renderer would get.
class SurfacePool {
public:
    std::size_t Count() const { return _surfaces.size(); }

    std::shared_ptr<SurfaceDescription> Apply(engine::Component* renderer,
                                              const std::shared_ptr<ISurfaceProperties>& properties);
    // Per-element values are not supported on UI elements: throws
    // std::logic_error when the properties use them.
    std::shared_ptr<SurfaceDescription> Apply(engine::Graphic* visual,
                                              const std::shared_ptr<ISurfaceProperties>& properties);
    // The values written for the last renderer.
    const SurfacePropertyBlock& Block() const { return _block; }
    void Clear();

private:
    std::shared_ptr<SurfaceDescription> Find(const std::shared_ptr<ISurfaceProperties>& properties);

    std::vector<std::pair<std::shared_ptr<ISurfaceProperties>, std::shared_ptr<SurfaceDescription>>> _surfaces;
    SurfacePropertyBlock _block;
};

} // namespace KestinCommon
