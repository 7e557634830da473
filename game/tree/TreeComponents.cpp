/*
 * Ties each tree component class to a string key in the registry the caller passes in. The keys
 * equal the class names today, so after renaming a class keep its string unless the templates
 * change too.
 */
#include "game/tree/TreeComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/tree/ClickProcessUI.h"
#include "game/tree/EffectsManager.h"
#include "game/tree/Hudie.h"
#include "game/tree/PlayBtnSound.h"
#include "game/tree/ScenceTree.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/UIAnim.h"

void RegisterTreeComponents(engine::ComponentRegistry& registry) {
    registry.Register<ClickProcessUI>("ClickProcessUI");
    registry.Register<ScenceUI>("ScenceUI");
    registry.Register<ScenceTree>("ScenceTree");
    registry.Register<EffectsManager>("EffectsManager");
    registry.Register<Hudie>("Hudie");
    registry.Register<UIAnim>("UIAnim");
    registry.Register<PlayBtnSound>("PlayBtnSound");
}
