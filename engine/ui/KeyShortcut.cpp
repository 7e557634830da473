/*
 * Exposes the shortcut's key to field binding as "key".
 */
#include "engine/ui/KeyShortcut.h"

#include "engine/assets/FieldBinder.h"
#include "engine/ui/KeyNames.h"

namespace engine {

void KeyShortcut::Fields(FieldBinder& b) { b("key", key); }

} // namespace engine
