#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/Ease.h"

namespace engine {

class Object;
class Tween;

// Ticks every tween of one engine once per frame, in the frame loop's tween
// step, with the frame's scaled time (unscaled for tweens that ask for it).
//
// One per engine: made on first use, it hooks itself into that engine's tween
// step, and the hook owns it, so it goes away with the engine and a new
// engine (each test makes one) starts with no tweens.
//
// Tweens made during the tick (in a callback) start on the next frame; killing
// any tween during the tick is safe.
class TweenManager {
public:
    TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager of the running engine; null when no engine runs.
    static TweenManager* Current();

    void Add(std::shared_ptr<Tween> tween);
    // One frame; the engine's tween step calls it.
    void Update();

    // Tweens held (playing or paused), not counting those inside sequences.
    std::size_t Count() const;
    int KillAll(bool complete = false);
    int KillTweensOf(const Object* target, bool complete = false);

    // Given to tweens made from now on; sequences stay Linear.
    Ease DefaultEase() const { return defaultEase; }
    void SetDefaultEase(Ease value) { defaultEase = value; }

private:
    // Held weakly by this connection; the engine's frame step owns the manager.
    Connection phaseHandler;
    void Prune();

    std::vector<std::shared_ptr<Tween>> tweens;
    std::vector<std::shared_ptr<Tween>> incoming; // made during Update
    bool updating = false;
    Ease defaultEase = Ease::OutQuad;
};

} // namespace engine
