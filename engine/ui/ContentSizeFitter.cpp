/*
 * Binds the fit mode of each axis to its field name.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/assets/FieldBinder.h"

namespace engine {

void ContentSizeFitter::Fields(FieldBinder& b) {
    b("horizontalFit", horizontalFit);
    b("verticalFit", verticalFit);
}

} // namespace engine
