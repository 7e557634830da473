#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/MainThreadQueue.h"

namespace engine {

// Frame steps other layers hook into (input, tweens, layout, drawing).
enum class FramePhase { Input, Tweens, Layout, Draw, Count };

// The running engine as the layers below the runtime see it: who it is, its
// frame steps and its main-thread queue. The runtime's Engine is the one
// that runs games; services below it (the UI, tweens) attach through this.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // The engine of this run; null when none exists.
    static EngineHost* Current();

    // Unique for each engine made in this process, so caches keyed on the
    // engine notice a new one even at a reused address.
    std::uint64_t Id() const { return id; }

    // Runs `handler` in that step of every frame while the connection lives.
    virtual Connection AddPhaseHandler(FramePhase phase, std::function<void()> handler) = 0;
    virtual MainThreadQueue& Queue() = 0;

protected:
    EngineHost() = default;
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // The engine that is current from now on (null: none).
    static void SetCurrent(EngineHost* host);

    std::uint64_t id = 0;
};

} // namespace engine
