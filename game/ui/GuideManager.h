#pragma once
#include <functional>
#include <map>

#include "engine/async/Task.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "game/common/runtime/SingleModel.h"
#include "game/ui/GuideState.h"

namespace engine {
class HitTester;
class Image;
class SceneObject;
class UILayer;
} // namespace engine

// The first-run tutorial: a dimming overlay that leaves one control lit and
// clickable, with a pointing hand and the step's text next to it. Screens
// register what each step points at and move the step on themselves.
class GuideManager : public SingleModel<GuideManager> {
public:
    using Action = std::function<void()>;

    // True from Begin until Close.
    static bool guiding;

    // The stored step of the player record.
    GuideState state() const;

    // Takes the overlay's parts, hides it and forgets every step's action.
    void Init(engine::UILayer* overlay);
    void AddAcition(GuideState guideState, Action action);
    // Runs the step's action and shows only that step's text; a step with no
    // action does nothing.
    void DoGuide(GuideState guideState);
    // Stores the step and saves the record at once.
    void Save(GuideState guideState);

    // Lights `target` and, after half a second, points the hand at it from
    // `offset`. The overlay catches every other tap from the first moment.
    void Begin(engine::SceneObject* target, engine::Vec2 offset, Action beginAction = {});
    // Takes the overlay down and gives the lit control its own layer back.
    void Close(Action closeAction = {});

    // For tests and tools.
    engine::SceneObject* CurrentTarget() const { return currTarget.Get(); }
    engine::SceneObject* Hand() const { return handle.Get(); }

private:
    engine::Task<void> PointHand(int beginId, engine::Handle<engine::SceneObject> target, engine::Vec2 offset);
    void LiftTarget(engine::SceneObject* target);
    void RestoreTarget();

    engine::Handle<engine::UILayer> guideHandle;
    engine::Handle<engine::Image> maskBg;
    engine::Handle<engine::SceneObject> handle;
    engine::Handle<engine::SceneObject> infoTextParent;
    engine::Handle<engine::SceneObject> currTarget;
    std::map<GuideState, Action> doGuideDic;
    Action beginAction;
    Action closeAction;

    // What was done to the lit control, so Close undoes exactly that: a layer
    // it had already gets its own sorting back instead of being removed.
    engine::Handle<engine::UILayer> liftLayer;
    engine::Handle<engine::HitTester> liftHitTester;
    bool layerAdded = false;
    bool hitTesterAdded = false;
    bool lifted = false;
    bool begun = false;
    int savedSortingOrder = 0;
    bool savedOverrideSorting = false;
    // Counts Begin and Close calls: only the newest Begin places the hand.
    int begins = 0;
};
