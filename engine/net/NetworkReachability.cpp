/*
 * Walks the system's interface list once, sorts the usable interfaces into local or carrier by
 * name, and answers from those two flags, with local winning. Nothing is kept between calls, and a
 * failed listing counts as not reachable.
 */
#include "engine/net/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <string_view>

namespace engine {

NetworkReachability CurrentNetworkReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool local = false, carrier = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read through it.
        if (!entry->ifa_addr || !entry->ifa_name) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        // "wwan0", "wwp0s20f0u6": mobile broadband modems.
        if (std::string_view(entry->ifa_name).starts_with("ww")) carrier = true;
        else local = true;
    }
    ::freeifaddrs(list);
    if (local) return NetworkReachability::ReachableViaLocalAreaNetwork;
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

} // namespace engine
