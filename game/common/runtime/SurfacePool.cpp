/*
 * Hands out one shared description to all properties that an earlier entry matches, and makes a
 * new one otherwise. Both Apply overloads go through Find; the component one also refills the
 * single value block, which the next such call overwrites.
 */
#include "game/common/runtime/SurfacePool.h"

#include <stdexcept>

namespace KestinCommon {

std::shared_ptr<SurfaceDescription> SurfacePool::Find(const std::shared_ptr<ISurfaceProperties>& properties) {
    for (const auto& [key, surface] : _surfaces)
        if (surface && key->CheckSurface(*properties)) return surface;
    // Named by the current count, so the first is MatPool_0 and numbering restarts after Clear.
    auto made = properties->MakeSurface("MatPool_" + std::to_string(_surfaces.size()));
    _surfaces.emplace_back(properties, made);
    return made;
}

std::shared_ptr<SurfaceDescription> SurfacePool::Apply(engine::Component*,
                                                       const std::shared_ptr<ISurfaceProperties>& properties) {
    if (!properties) return nullptr;
    auto surface = Find(properties);
    if (properties->UsePropertyBlock()) {
        // Emptied first so values of the previous renderer do not carry over.
        _block.values.clear();
        properties->UpdatePropertyBlock(_block);
    }
    return surface;
}

std::shared_ptr<SurfaceDescription> SurfacePool::Apply(engine::Graphic*,
                                                       const std::shared_ptr<ISurfaceProperties>& properties) {
    if (!properties) return nullptr;
    auto surface = Find(properties);
    if (properties->UsePropertyBlock())
        throw std::logic_error("SurfacePool: per-element values are not implemented for UI elements");
    return surface;
}

void SurfacePool::Clear() { _surfaces.clear(); }

} // namespace KestinCommon
