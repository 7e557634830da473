// In a browser the network interfaces are out of sight: the page's own word
// on being online stands for them. A page cannot tell a modem from a LAN.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/net/NetworkReachability.h"

namespace engine {

NetworkReachability CurrentNetworkReachability() {
    // JavaScript inside, which clang-format would take for C++.
    // clang-format off
    const int online = EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine) ? 1 : 0; });
    // clang-format on
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace engine
#endif
