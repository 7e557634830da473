/*
 * Two ways to park a pooled object, by switching it off or by shrinking it to zero; both ignore a
 * null instance.
 */
#include "game/common/runtime/ICacheProcessor.h"

#include "engine/scene/SceneObject.h"

namespace KestinCommon {

void ActivationProcessor::OnPop(engine::SceneObject* instance) {
    if (instance) instance->SetActive(true);
}

void ActivationProcessor::OnCached(engine::SceneObject* instance, SceneObjectPool*) {
    if (instance) instance->SetActive(false);
}

void SetScaleProcessor::OnPop(engine::SceneObject* instance) {
    // Sets scale 1 rather than restoring an earlier one, so a template's own root scale does not
    // survive parking.
    if (instance) instance->GetTransform().SetLocalScale({1, 1, 1});
}

void SetScaleProcessor::OnCached(engine::SceneObject* instance, SceneObjectPool*) {
    if (instance) instance->GetTransform().SetLocalScale({0, 0, 0});
}

} // namespace KestinCommon
