#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestinCommon {

enum class AddressFamily { InterNetwork, InterNetworkV6 };

// An IPv4 or IPv6 address.
struct IPAddress {
    AddressFamily family = AddressFamily::InterNetwork;
    // Network order: the first 4 bytes for IPv4, all 16 for IPv6.
    std::array<std::uint8_t, 16> bytes{};
    // The IPv6 zone ("fe80::1%2"); 0 for none.
    std::uint32_t scopeId = 0;

    // A numeric address only: dotted IPv4 ("10.0.0.1"), or IPv6 with or
    // without brackets and with an optional zone ("[::1]", "fe80::1%eth0").
    // Never looks a name up.
    static std::optional<IPAddress> TryParse(std::string_view text);
    static IPAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

    // "127.0.0.1", "::1", "fe80::1%2".
    std::string ToString() const;
    bool operator==(const IPAddress&) const = default;
};

struct IPEndPoint {
    IPAddress address;
    int port = 0;

    // "127.0.0.1:80", "[::1]:443".
    std::string ToString() const;
    bool operator==(const IPEndPoint&) const = default;
};

} // namespace KestinCommon
