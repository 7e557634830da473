/*
 * Turns "host:port" text into an end point in two steps. Read checks the text and the port without
 * touching the network and leaves either an address or a host name; Resolve then looks the name up
 * if there is one. Parse runs both steps on the calling thread, while ParseAsync runs Resolve on a
 * thread of its own and waits for it from the routine. The replaceable lookup is the only state
 * they share, and a mutex guards it.
 */
#include "game/common/utils/IPStringParser.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/async/Awaiters.h"
#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/StringUtils.h"

namespace KestinCommon {
namespace {

// Guards customLookup, which Resolve may read on a lookup thread while another thread replaces it.
std::mutex lookupMutex;
IPStringParser::HostLookup customLookup;

// Returns a copy so that the lookup runs with the mutex released: a slow one doesn't hold up
// SetHostLookup, and replacing it doesn't destroy the one still running.
IPStringParser::HostLookup CurrentLookup() {
    std::lock_guard lock(lookupMutex);
    return customLookup;
}

std::vector<IPAddress> SystemLookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One entry per address rather than one per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // These codes mean the name has no address, which Resolve reports as "Host not found". Other
    // failures say nothing about the name, so they throw a runtime_error instead.
    if (status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL) return {};
    if (status != 0) throw std::runtime_error("Host lookup of " + host + " failed: " + ::gai_strerror(status));
    std::vector<IPAddress> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        IPAddress address;
        if (entry->ai_family == AF_INET) {
            std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            address.family = AddressFamily::InterNetworkV6;
            std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
            address.scopeId = v6->sin6_scope_id;
        } else {
            continue;
        }
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// Empty text counts as blank too. The range from '\t' to '\r' takes in tab, line feed, vertical
// tab, form feed and carriage return.
bool IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

// The parts are views into `text`, so they must not outlive it. Empty parts are kept and there is
// always at least one: "::1" split at ':' gives "", "" and "1".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// For text with two or more colons, which can't be a host name with a port, so a failed parse is
// an error here and not a reason for a lookup.
IPAddress ReadAddress(std::string_view text) {
    std::optional<IPAddress> address = IPAddress::TryParse(text);
    if (!address) throw FormatError("Invalid IP address '" + std::string(text) + "'");
    return *address;
}

} // namespace

void IPStringParser::SetHostLookup(HostLookup lookup) {
    std::lock_guard lock(lookupMutex);
    customLookup = std::move(lookup);
}

int IPStringParser::ReadPort(std::string_view part) {
    std::optional<std::int64_t> port = StringUtils::ReadInt64(part);
    if (!port || *port < 0 || *port > 65535) throw FormatError("Invalid end point port '" + std::string(part) + "'");
    return static_cast<int>(*port);
}

IPStringParser::Reading IPStringParser::Read(std::string_view endpointstring, int defaultport) {
    if (IsBlank(endpointstring)) throw std::invalid_argument("Endpoint descriptor may not be empty.");
    // -1 stands for "no default", so it passes this check and is rejected below only if the text
    // has no port either.
    if (defaultport != -1 && (defaultport < 0 || defaultport > 65535))
        throw std::invalid_argument("Invalid default port '" + std::to_string(defaultport) + "'");
    const std::vector<std::string_view> parts = Split(endpointstring, ':');
    Reading reading;
    // At most one colon means IPv4 or a name. With more, "[::1]:443" splits into "[", "", "1]" and
    // "443", and the ']' ending the second-to-last part marks a port; "::1" and "[::1]" lack that
    // and are read whole.
    if (parts.size() <= 2) {
        reading.port = parts.size() == 1 ? defaultport : ReadPort(parts[1]);
        reading.address = IPAddress::TryParse(parts[0]);
        if (!reading.address) reading.host = std::string(parts[0]);
    } else if (parts.front().starts_with('[') && parts[parts.size() - 2].ends_with(']')) {
        // "[v6]:port": everything before the last colon is the address.
        const std::size_t lastColon = endpointstring.rfind(':');
        reading.address = ReadAddress(endpointstring.substr(0, lastColon));
        reading.port = ReadPort(parts.back());
    } else {
        reading.address = ReadAddress(endpointstring);
        reading.port = defaultport;
    }
    // Checked before any lookup, which would only be thrown away.
    if (reading.port == -1) throw std::invalid_argument("No port specified: '" + std::string(endpointstring) + "'");
    return reading;
}

IPEndPoint IPStringParser::Resolve(const Reading& reading) {
    // A numeric address never reaches the lookup, not even a custom one.
    if (reading.address) return {*reading.address, reading.port};
    HostLookup lookup = CurrentLookup();
    std::vector<IPAddress> addresses = lookup ? lookup(reading.host) : SystemLookup(reading.host);
    if (addresses.empty()) throw std::invalid_argument("Host not found: " + reading.host);
    // The lookup's order decides: the first address is used and the others are not tried.
    return {addresses.front(), reading.port};
}

IPEndPoint IPStringParser::Parse(std::string_view endpointstring, int defaultport) {
    return Resolve(Read(endpointstring, defaultport));
}

IPEndPoint IPStringParser::Parse(const char* endpointstring, int defaultport) {
    // A null pointer becomes empty text and so gets the "may not be empty" error; building a
    // string_view straight from null is undefined.
    return Parse(std::string_view(endpointstring ? endpointstring : ""), defaultport);
}

engine::Task<IPEndPoint> IPStringParser::ParseAsync(std::string endpointstring, int defaultport) {
    // Bad text throws here, before a thread is started.
    const Reading reading = Read(endpointstring, defaultport);
    IPEndPoint endPoint;
    if (reading.address) {
        endPoint = {*reading.address, reading.port};
    } else {
        // The future is shared with the lookup thread, which may outlive
        // this routine: a dropped routine leaves the answer to nobody.
        std::packaged_task<IPEndPoint()> lookup([reading] { return Resolve(reading); });
        // Shared because std::function needs a copyable callable, and a plain future can only be
        // moved.
        std::shared_future<IPEndPoint> answer = lookup.get_future().share();
        std::thread(std::move(lookup)).detach();
        // Named, not written inside the co_await: GCC 12 destroys a lambda
        // temporary of a co_await expression twice, releasing its captures twice.
        std::function<bool()> answered = [answer] {
            // A wait of zero only asks for the state, so the check doesn't block the thread that
            // runs it.
            return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        co_await engine::WaitUntil(answered);
        // Rethrows here whatever Resolve threw on the lookup thread.
        endPoint = answer.get();
    }
    co_return endPoint;
}

} // namespace KestinCommon
