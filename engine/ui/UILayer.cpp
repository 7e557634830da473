/*
 * Hands the layer's three settings to the binder, each under its field name.
 */
#include "engine/ui/UILayer.h"

#include "engine/assets/FieldBinder.h"

namespace engine {

void UILayer::Fields(FieldBinder& b) {
    b("sortingOrder", sortingOrder);
    b("overrideSorting", overrideSorting);
    b("additionalShaderChannels", additionalShaderChannels);
}

} // namespace engine
