/*
 * Counts scaled time in Update and, once past the limit, hides or destroys the object it sits on.
 * OnEnable zeroes the count, so a hidden object that is shown again gets the full delay anew.
 */
#include "game/common/runtime/DelayAction.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void DelayAction::Fields(engine::FieldBinder& b) {
    b("Time", Time);
    b("ActionEnum", ActionEnum);
}

void DelayAction::OnEnable() { CurrentTime = 0; }

void DelayAction::Reset() {
    engine::SceneObject* object = GetGameObject();
    if (!object) return;
    // Off then on makes OnEnable run, which zeroes the count. An object that was switched off ends
    // up switched on.
    object->SetActive(false);
    object->SetActive(true);
}

void DelayAction::Update() {
    CurrentTime += engine::Time::DeltaTime();
    // Strictly greater: with Time 0 the action comes on the first tick whose delta is above zero.
    if (!(Time < CurrentTime)) return;
    engine::SceneObject* object = GetGameObject();
    if (IsDestroying() || !object || object->IsDestroying()) return;
    switch (ActionEnum) {
    case DelayActionEnum::Destroy:
        if (engine::Scene* scene = object->GetScene()) scene->Destroy(object);
        break;
    case DelayActionEnum::Hide: object->SetActive(false); break;
    }
}

} // namespace KestinCommon
