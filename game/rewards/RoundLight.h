#pragma once
#include <functional>
#include <vector>

#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/AnimationCurve.h"

namespace engine {
class FieldBinder;
class SceneObject;
} // namespace engine

// The light that runs around the lucky draw's ring of cells. Each run follows
// one of two designer curves (cells advanced against seconds) picked 50/50,
// and stops where the curve ends, counted from the cell of the last stop.
class RoundLight : public engine::Component {
public:
    using StopAction = std::function<void(int, engine::SceneObject*)>;

    float animTime = 3.5f;
    engine::AnimationCurve animationCurve;
    engine::AnimationCurve animationCurve2;
    engine::Handle<engine::SceneObject> roundParent;
    bool isPlaying = false;
    const engine::AnimationCurve* currAnimationCurve = nullptr;
    std::vector<engine::Handle<engine::SceneObject>> itemList;
    int currIndex = 0;
    int start = 0;
    float time = 0;
    StopAction action;

    void Init(int showIndex);
    // Starts a run unless one is waiting or running; `callback` gets the stop
    // cell's index and node.
    void Begin(StopAction callback);
    void ShowSelect(int index);

    // From Begin until the stop: its short wait counts too.
    bool Busy() const { return waiting || isPlaying; }
    // Seconds from the start of a run to its stop.
    float RunLength() const { return animTime + 1; }
    // Cells a run on `curve` advances: its value at the stop, rounded down.
    int Steps(const engine::AnimationCurve& curve) const;
    // Where a run from `from` stops on each curve, each with chance one half.
    std::vector<int> NextStops(int from) const;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;
    void Update() override;

private:
    engine::Task<void> Run(StopAction callback);
    int CellCount() const { return static_cast<int>(itemList.size()); }

    bool waiting = false;
};
