#ifdef __EMSCRIPTEN__
#include "engine/platform/web/BrowserPage.h"

#include <emscripten.h>

namespace engine {

// JavaScript inside, which clang-format would take for C++.
// clang-format off
bool PageHidden() { return EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0; }

void FlushStorage() {
    EM_ASM({
        if (Module.zavrelStorage) Module.zavrelStorage.flush();
    });
}
// clang-format on

} // namespace engine
#endif
