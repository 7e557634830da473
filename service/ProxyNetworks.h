#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace feedback {

// The peers whose X-Forwarded-For is believed: the operator's own proxies,
// given as addresses or networks ("10.0.0.5", "192.168.0.0/16", "::1").
class ProxyNetworks {
public:
    // An IPv4 address is kept as its IPv4-mapped IPv6 form, so one
    // comparison serves both families.
    using Address = std::array<std::uint8_t, 16>;

    // Adds "ADDR" or "ADDR/BITS"; false when it is neither.
    bool Add(std::string_view text);
    bool Empty() const { return networks.empty(); }
    bool Contains(const Address& address) const;

    static std::optional<Address> Parse(std::string_view text);
    static std::optional<Address> FromSocket(const sockaddr* address);
    // "127.0.0.1", "::1": IPv4-mapped addresses shown as IPv4.
    static std::string Text(const Address& address);

    // The client behind `peer`: the peer itself unless it is a trusted
    // proxy; then the last address in X-Forwarded-For (`forwarded`, every
    // header's value joined by commas) that is not a trusted proxy.
    // Anything unreadable in the header stops the walk at what was read.
    Address Client(const Address& peer, std::string_view forwarded) const;

private:
    struct Network {
        Address base{};
        int bits = 0;
    };
    std::vector<Network> networks;
};

} // namespace feedback
