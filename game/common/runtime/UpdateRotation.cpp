/*
 * Blends between two stored world angles by the curve's factor and writes the result to the node
 * as a local rotation.
 */
#include "game/common/runtime/UpdateRotation.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace KestinCommon {

namespace {

// Taking off the parent's world angle leaves the local one: 90 under a parent at 30 sets 60.
// Without a parent the angle is used as is.
void SetWorldAngle(engine::SceneObject* object, float degrees) {
    engine::SceneObject* parent = object->Parent();
    float parentAngle = parent ? parent->GetTransform().Rotation() : 0.0f;
    object->GetTransform().SetLocalRotation(degrees - parentAngle);
}

} // namespace

void UpdateRotation::Apply(float progress) {
    float factor = rotationCurve.Evaluate(progress);
    // A plain blend, not the shortest way round: 350 to 10 at factor 0.5 gives 180.
    SetWorldAngle(GetGameObject(), rotationBegin.z + (rotationEnd.z - rotationBegin.z) * factor);
}

void UpdateRotation::SaveAsBeginRotation() { rotationBegin = {0, 0, GetTransform().Rotation()}; }

void UpdateRotation::SaveAsEndRotation() { rotationEnd = {0, 0, GetTransform().Rotation()}; }

void UpdateRotation::Fields(engine::FieldBinder& b) {
    b("rotationEnd", rotationEnd);
    b("rotationBegin", rotationBegin);
    b("rotationCurve", rotationCurve);
}

} // namespace KestinCommon
