#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "game/common/runtime/SingleModel.h"
#include "game/core/record/GuideState.h"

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
    // Shows `node` through the dimming too, until the next Begin or Close:
    // the art a lit control stands for when the control itself is invisible
    // (the tree behind its tap area). It stays unclickable.
    void LightAlso(engine::SceneObject* node);

    // For tests and tools.
    engine::SceneObject* CurrentTarget() const { return currTarget.Get(); }
    engine::SceneObject* Hand() const { return handle.Get(); }
    // Where the fingertip is, in canvas units: the centre of the hand's
    // "tip" marker, which the template puts where the picture's finger ends.
    engine::Vec2 HandTip() const;

private:
    engine::Task<void> PointHand(int beginId, engine::Handle<engine::SceneObject> target, engine::Vec2 offset);
    void Lift(engine::SceneObject* node, bool clickable);
    void RestoreTarget();
    // Moves the step's text back inside the screen, keeping it by the hand.
    void KeepInfoOnScreen();

    engine::Handle<engine::UILayer> guideHandle;
    engine::Handle<engine::Image> maskBg;
    engine::Handle<engine::SceneObject> handle;
    engine::Handle<engine::SceneObject> infoTextParent;
    // Where the template puts the text beside the hand.
    engine::Vec2 infoHome;
    engine::Handle<engine::SceneObject> currTarget;
    std::map<GuideState, Action> doGuideDic;
    Action beginAction;
    Action closeAction;

    // What was done to each lit node, so Close undoes exactly that: a layer
    // it had already gets its own sorting back instead of being removed.
    struct LiftRecord {
        engine::Handle<engine::SceneObject> node;
        engine::Handle<engine::UILayer> layer;
        engine::Handle<engine::HitTester> hitTester;
        // Shown for the control, not pressed: the text keeps off it.
        bool art = false;
        bool layerAdded = false;
        bool hitTesterAdded = false;
        int savedSortingOrder = 0;
        bool savedOverrideSorting = false;
    };
    std::vector<LiftRecord> lifts;
    bool begun = false;
    // Counts Begin and Close calls: only the newest Begin places the hand.
    int begins = 0;
};
