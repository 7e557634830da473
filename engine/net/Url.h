#pragma once
#include <optional>
#include <string>

namespace engine {

// An absolute http or https address as the HTTP client reads it: the same
// parser decides the host here and where the client connects, so a check on
// the host cannot be fooled by user names, odd number forms or brackets.
class Url {
public:
    // Null when the text is not an absolute http or https address.
    static std::optional<Url> Parse(const std::string& text);

    // Lower case.
    const std::string& Scheme() const { return scheme; }
    // As the client reads it: IPv4 in dotted form, IPv6 in brackets.
    const std::string& Host() const { return host; }

    // Whether the host is this machine's loopback: "localhost", 127.0.0.0/8
    // or ::1. Decided on the text alone; no name is looked up.
    bool IsLoopback() const;

private:
    std::string scheme;
    std::string host;
};

} // namespace engine
