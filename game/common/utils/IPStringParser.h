#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Task.h"
#include "game/common/utils/IPEndPoint.h"

namespace KestinCommon {

// Reads "host:port" texts: "10.0.0.1:80", "[::1]:443", "::1" (with a
// default port), "example.org:21".
//
// Errors: std::invalid_argument "Endpoint descriptor may not be empty.",
// "Invalid default port '<n>'", "No port specified: '<text>'",
// "Host not found: <name>"; FormatError (an invalid_argument) "Invalid end
// point port '<part>'" and for an unreadable IPv6 address;
// std::runtime_error when the lookup itself fails (no resolver answers).
class IPStringParser {
public:
    // A host name is looked up here, which blocks until the resolver
    // answers: keep it off the main thread and use ParseAsync there.
    static IPEndPoint Parse(std::string_view endpointstring, int defaultport = -1);
    static IPEndPoint Parse(const char* endpointstring, int defaultport = -1);

    // The same for a routine: a host name is looked up on a thread of its
    // own while the frames go on. Throws what Parse throws, from the co_await.
    static engine::Task<IPEndPoint> ParseAsync(std::string endpointstring, int defaultport = -1);

    // The lookup used for names: every address of `host`, none when it has
    // none. Empty: the system's resolver (getaddrinfo). Any thread.
    using HostLookup = std::function<std::vector<IPAddress>(const std::string& host)>;
    static void SetHostLookup(HostLookup lookup);

private:
    // What the text says before any lookup: the address, or the name to look up.
    struct Reading {
        std::optional<IPAddress> address;
        std::string host;
        int port = -1;
    };
    static Reading Read(std::string_view endpointstring, int defaultport);
    static IPEndPoint Resolve(const Reading& reading);
    static int ReadPort(std::string_view part);
};

} // namespace KestinCommon
