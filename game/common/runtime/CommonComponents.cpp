/*
 * Fills a registry with the concrete component types, each paired with a string equal to its class
 * name. The calls run straight through and keep no state here; the registry passed in receives
 * everything. A class that is only a base, such as the abstract ProgressiveUpdaterListener, has no
 * entry, since it cannot be instantiated.
 */
#include "game/common/runtime/CommonComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/common/runtime/AutoDestory.h"
#include "game/common/runtime/DelayAction.h"
#include "game/common/runtime/DragWithConstantY.h"
#include "game/common/runtime/EmptyVisual.h"
#include "game/common/runtime/FrameAnimation.h"
#include "game/common/runtime/InputTriggers.h"
#include "game/common/runtime/MeshText.h"
#include "game/common/runtime/ProgressiveUpdater.h"
#include "game/common/runtime/TrailClearWhenDisabled.h"
#include "game/common/runtime/UpdateNode.h"
#include "game/common/runtime/UpdateRotation.h"
#include "game/common/runtime/UpdateSceneObject.h"
#include "game/common/runtime/UpdateVisualAlpha.h"
#include "game/common/runtime/WorldPosTracker.h"

namespace KestinCommon {

void RegisterCommonComponents(engine::ComponentRegistry& registry) {
    registry.Register<DelayAction>("DelayAction");
    // The string is the key and must match what templates spell, letter for letter. Renaming the
    // class alone still compiles and leaves the key as it was.
    registry.Register<AutoDestory>("AutoDestory");
    registry.Register<ProgressiveUpdater>("ProgressiveUpdater");
    registry.Register<UpdateVisualAlpha>("UpdateVisualAlpha");
    registry.Register<UpdateVisualListAlpha>("UpdateVisualListAlpha");
    registry.Register<UpdateNode>("UpdateNode");
    registry.Register<UpdateRectNode>("UpdateRectNode");
    registry.Register<UpdateRotation>("UpdateRotation");
    registry.Register<UpdateSceneObject>("UpdateSceneObject");
    // Registered beside its two display variants because it is concrete too: alone it steps
    // through frames, but its SetFrame does nothing.
    registry.Register<FrameAnimation>("FrameAnimation");
    registry.Register<RendererFrameAnimation>("RendererFrameAnimation");
    registry.Register<ImageFrameAnimation>("ImageFrameAnimation");
    registry.Register<WorldPosTracker>("WorldPosTracker");
    registry.Register<DoubleClickTrigger>("DoubleClickTrigger");
    registry.Register<LongPressTrigger>("LongPressTrigger");
    registry.Register<DragWithConstantY>("DragWithConstantY");
    registry.Register<TrailClearWhenDisabled>("TrailClearWhenDisabled");
    registry.Register<EmptyVisual>("EmptyVisual");
    registry.Register<MeshText>("MeshText");
}

} // namespace KestinCommon
