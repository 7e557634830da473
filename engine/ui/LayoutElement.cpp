/*
 * Binds the ignore flag and the six size overrides to string keys, so a FieldBinder can reach each
 * by name.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/assets/FieldBinder.h"

namespace engine {

void LayoutElement::Fields(FieldBinder& b) {
    b("ignoreLayout", ignoreLayout);
    b("minWidth", minWidth);
    b("minHeight", minHeight);
    b("preferredWidth", preferredWidth);
    b("preferredHeight", preferredHeight);
    b("flexibleWidth", flexibleWidth);
    b("flexibleHeight", flexibleHeight);
}

} // namespace engine
