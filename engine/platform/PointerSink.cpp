/*
 * Keeps the installed sink in one process-wide pointer, null until one is set.
 */
#include "engine/platform/PointerSink.h"

namespace engine {
namespace {
IPointerSink* installedSink = nullptr;
}

void SetPointerSink(IPointerSink* sink) { installedSink = sink; }
IPointerSink* GetPointerSink() { return installedSink; }

} // namespace engine
