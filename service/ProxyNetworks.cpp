/*
 * Turns textual and socket addresses into 16-byte values, keeps a list of networks of such values
 * and uses it to pick the client out of a forwarded chain. Parse and FromSocket both put IPv4
 * under the ::ffff:0:0/96 prefix, so Contains compares bytes without asking for the family. Add
 * fills the list that Contains and Client read; nothing here locks it, so filling has to be over
 * before several threads ask.
 */
#include "service/ProxyNetworks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

namespace feedback {
namespace {

constexpr std::uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool IsMapped(const ProxyNetworks::Address& address) {
    return std::memcmp(address.data(), mappedPrefix, sizeof mappedPrefix) == 0;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<ProxyNetworks::Address> ProxyNetworks::Parse(std::string_view text) {
    text = Trim(text);
    // "[::1]" as some proxies write it.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    // inet_pton wants a terminated string, which a view need not be, hence the copy; the length is
    // checked first to bound it.
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
    std::string copy(text);
    Address out{};
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        std::memcpy(out.data(), mappedPrefix, sizeof mappedPrefix);
        std::memcpy(out.data() + 12, &v4, 4);
        return out;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::memcpy(out.data(), &v6, 16);
        return out;
    }
    return std::nullopt;
}

// A dual-stack socket reports an IPv4 peer as ::ffff:a.b.c.d, which comes out equal to the same
// peer on an AF_INET socket. Null or another family gives nothing.
std::optional<ProxyNetworks::Address> ProxyNetworks::FromSocket(const sockaddr* address) {
    if (!address) return std::nullopt;
    Address out{};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(out.data(), mappedPrefix, sizeof mappedPrefix);
        std::memcpy(out.data() + 12, &v4->sin_addr, 4);
        return out;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::memcpy(out.data(), &v6->sin6_addr, 16);
        return out;
    }
    return std::nullopt;
}

std::string ProxyNetworks::Text(const Address& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (IsMapped(address)) ::inet_ntop(AF_INET, address.data() + 12, text, sizeof text);
    else ::inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return text;
}

bool ProxyNetworks::Add(std::string_view text) {
    std::string_view addressPart = text;
    std::optional<int> bits;
    if (auto slash = text.find('/'); slash != std::string_view::npos) {
        addressPart = text.substr(0, slash);
        std::string_view bitsText = text.substr(slash + 1);
        int value = -1;
        auto [end, error] = std::from_chars(bitsText.data(), bitsText.data() + bitsText.size(), value);
        // from_chars stops at the first character that is no digit, so the end check refuses "8x";
        // a negative number gets past here and fails the range check below.
        if (bitsText.empty() || error != std::errc{} || end != bitsText.data() + bitsText.size()) return false;
        bits = value;
    }
    auto address = Parse(addressPart);
    if (!address) return false;
    bool v4 = IsMapped(*address) && addressPart.find(':') == std::string_view::npos;
    int longest = v4 ? 32 : 128;
    int prefix = bits.value_or(longest);
    if (prefix < 0 || prefix > longest) return false;
    networks.push_back({*address, v4 ? prefix + 96 : prefix});
    return true;
}

bool ProxyNetworks::Contains(const Address& address) const {
    for (const Network& network : networks) {
        int whole = network.bits / 8, rest = network.bits % 8;
        if (std::memcmp(address.data(), network.base.data(), static_cast<std::size_t>(whole)) != 0) continue;
        // Has to come before the indexing below: at 128 bits `whole` is 16, one past the last
        // byte.
        if (rest == 0) return true;
        auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
        if ((address[static_cast<std::size_t>(whole)] & mask) == (network.base[static_cast<std::size_t>(whole)] & mask))
            return true;
    }
    return false;
}

ProxyNetworks::Address ProxyNetworks::Client(const Address& peer, std::string_view forwarded) const {
    Address client = peer;
    // Walk from the nearest hop outwards while each hop is one of ours.
    while (Contains(client) && !forwarded.empty()) {
        std::size_t comma = forwarded.rfind(',');
        std::string_view hop = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
        forwarded = comma == std::string_view::npos ? std::string_view{} : forwarded.substr(0, comma);
        auto address = Parse(hop);
        if (!address) break;
        client = *address;
    }
    return client;
}

} // namespace feedback
