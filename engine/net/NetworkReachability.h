#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Whether the machine has a network besides loopback, asked of the system
// at each call: an interface that is up, running and has an address. Mobile
// broadband (a "ww" interface) counts as carrier data only when nothing else
// is up. Says nothing of whether a given server answers. Any thread.
NetworkReachability CurrentNetworkReachability();

template <>
struct EnumNames<NetworkReachability> {
    static constexpr std::array<std::pair<std::string_view, NetworkReachability>, 3> entries{{
        {"NotReachable", NetworkReachability::NotReachable},
        {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
        {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork},
    }};
};

} // namespace engine
