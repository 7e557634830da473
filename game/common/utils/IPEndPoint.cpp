/*
 * Turns numeric address text into IPAddress values and back, through the socket library's own
 * converters. TryParse tries IPv4 first and goes on to IPv6 only for text with a colon, so a null
 * result tells the caller to treat the text as something other than a numeric address. The bytes
 * stay in network order throughout, so they are copied from the system structures without
 * swapping.
 */
#include "game/common/utils/IPEndPoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace KestinCommon {

std::optional<IPAddress> IPAddress::TryParse(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string copy(text);
    IPAddress address;
    in_addr v4{};
    // inet_pton takes exactly four decimal parts, so "1.2" or "0x7f.1"
    // are left to a host lookup.
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        std::memcpy(address.bytes.data(), &v4, 4);
        return address;
    }
    if (copy.find(':') == std::string::npos) return std::nullopt;
    // getaddrinfo with AI_NUMERICHOST reads zones too and never asks a server.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(copy.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    address.family = AddressFamily::InterNetworkV6;
    std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
    // A zone given as an interface name arrives here as its number, so "%eth0" is printed by
    // ToString as digits.
    address.scopeId = v6->sin6_scope_id;
    ::freeaddrinfo(found);
    return address;
}

IPAddress IPAddress::V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IPAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

std::string IPAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AddressFamily::InterNetwork) {
        ::inet_ntop(AF_INET, bytes.data(), text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    std::string result = text;
    if (scopeId != 0) result += "%" + std::to_string(scopeId);
    return result;
}

std::string IPEndPoint::ToString() const {
    // The brackets keep the port's colon apart from the colons of the address.
    if (address.family == AddressFamily::InterNetworkV6) return "[" + address.ToString() + "]:" + std::to_string(port);
    return address.ToString() + ":" + std::to_string(port);
}

} // namespace KestinCommon
