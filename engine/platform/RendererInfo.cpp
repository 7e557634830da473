#include "engine/platform/RendererInfo.h"

#include <mutex>
#include <utility>

namespace engine {
namespace {

// Written on the main thread, read from wherever a summary is made.
std::mutex mutex;
RendererInfo current;

} // namespace

RendererInfo CurrentRendererInfo() {
    std::lock_guard lock(mutex);
    return current;
}

void SetCurrentRendererInfo(RendererInfo info) {
    std::lock_guard lock(mutex);
    current = std::move(info);
}

} // namespace engine
