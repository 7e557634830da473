// In a browser the network interfaces are out of sight: the page's own word
// on being online stands for them. A page cannot tell a modem from a LAN.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/net/NetworkReachability.h"

namespace engine {

NetworkReachability CurrentNetworkReachability() {
    const int online = EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine) ? 1 : 0; });
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace engine
#endif
