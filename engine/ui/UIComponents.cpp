/*
 * Fills the registry it is given with the UI component classes, pairing each class with the name
 * it is looked up by.
 */
#include "engine/ui/UIComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ClickMessage.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

namespace engine {

// Each string is spelled like its class but is independent of it: renaming a class leaves the
// registered name alone, while changing a string breaks templates that use the old one. A new UI
// component needs its header included above and a line here to be registered by this call. Nothing
// is remembered between calls, so each registry has to be passed in once.
void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<CanvasScaler>("CanvasScaler");
    registry.Register<UILayer>("UILayer");
    registry.Register<HitTester>("HitTester");
    registry.Register<RectMask>("RectMask");
    registry.Register<Image>("Image");
    registry.Register<Text>("Text");
    registry.Register<Button>("Button");
    registry.Register<ClickMessage>("ClickMessage");
    registry.Register<InputField>("InputField");
    registry.Register<KeyShortcut>("KeyShortcut");
    registry.Register<ScrollRect>("ScrollRect");
    registry.Register<Slider>("Slider");
    registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    registry.Register<GridLayoutGroup>("GridLayoutGroup");
    registry.Register<LayoutElement>("LayoutElement");
    registry.Register<ContentSizeFitter>("ContentSizeFitter");
}

} // namespace engine
