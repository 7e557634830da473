#ifdef __EMSCRIPTEN__
#include "engine/platform/web/BrowserPage.h"

#include <emscripten.h>

namespace engine {

bool PageHidden() { return EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0; }

void FlushStorage() {
    EM_ASM({
        if (Module.zavrelStorage) Module.zavrelStorage.flush();
    });
}

} // namespace engine
#endif
