/*
 * Keeps the process-wide pointer to the current engine, without owning it.
 */
#include "engine/core/EngineHost.h"

namespace engine {
namespace {
EngineHost* current = nullptr;
} // namespace

EngineHost* EngineHost::Current() { return current; }

void EngineHost::SetCurrent(EngineHost* host) { current = host; }

} // namespace engine
