/*
 * Turns an argument list into a filled set of options or one error message. Parse steps through
 * the arguments with cli::LongOptions and the table of specs, and the code found selects the case
 * that checks the value and stores it. The first bad value ends the scan, while rules about the
 * whole command line (no operands, certificate and key together) are checked after the loop. Help
 * and version return before those rules apply. NormalOrigin brings web origins to one spelling, so
 * that they can be compared as plain strings.
 */
#include "service/ServiceOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "cli/LongOptions.h"
#include "service/ProxyNetworks.h"

namespace feedback {
namespace {

// The whole text has to be digits: the end check refuses "80x", and from_chars reports a number
// too large for the type. `out` may already be written when the answer is false ("80x" leaves 80),
// so callers use it only after true.
bool ParseUnsigned(const std::string& text, unsigned long long& out) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// HOST:PORT, with an IPv6 host in brackets.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon;
    // For "[::1]:8080" the bracket closes at 4, the host is "::1" and the port starts after the
    // colon at 5. The length is checked before the character behind the bracket is read, so
    // "[::1]" alone is refused.
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos) return false;
        host = text.substr(0, colon);
        // An IPv6 host without brackets is refused, because "::1:8080" could be an address as a
        // whole or an address and a port.
        if (host.find(':') != std::string::npos) return false;
    }
    unsigned long long value = 0;
    // Port 0 passes, as it asks for any free port. The host has been written by now even if the
    // port turns out bad, so a false answer leaves `host` changed.
    if (host.empty() || !ParseUnsigned(text.substr(colon + 1), value) || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A host name's labels or a dotted IPv4 address: letters, digits and
// hyphens between dots, no label empty or led or ended by a hyphen.
bool HostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    // With <= a trailing dot gets one more round: for "a.b." the start reaches the size, the label
    // is empty and the name is refused.
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        // 63 characters for a label and 253 for the name are the limits of DNS.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; }))
            return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// getopt_long's codes: 'h' and 'V' double as -h and -V, the rest are beyond
// any character.
enum Code : int {
    Help = 'h',
    Version = 'V',
    Listen = 256,
    Db,
    DbPool,
    TokenFile,
    Cert,
    Key,
    MaxBody,
    Workers,
    MaxConnections,
    HeadTimeout,
    TrustedProxy,
    AllowOrigin,
};

// The entries with a null last field are the options whose cases in Parse read no value. A new
// option needs an entry here, a Code, a case in Parse and a line in Usage; the array's size has to
// grow with it.
constexpr std::array<cli::Spec, 14> specs{{
    {"help", Help, nullptr},
    {"version", Version, nullptr},
    {"listen", Listen, "HOST:PORT"},
    {"db", Db, "a file name or a postgresql:// URI"},
    {"db-pool", DbPool, "a number of connections"},
    {"token-file", TokenFile, "a file name"},
    {"cert", Cert, "a file name"},
    {"key", Key, "a file name"},
    {"max-body", MaxBody, "a number of bytes"},
    {"workers", Workers, "a number"},
    {"max-connections", MaxConnections, "a number"},
    {"head-timeout", HeadTimeout, "a number"},
    {"trusted-proxy", TrustedProxy, "an address or ADDRESS/BITS"},
    {"allow-origin", AllowOrigin, "an origin, scheme://host[:port]"},
}};

} // namespace

std::optional<std::string> NormalOrigin(std::string_view text) {
    std::size_t mark = text.find("://");
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string scheme = Lowered(text.substr(0, mark));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(mark + 3);
    std::string host;
    std::string_view after;
    if (!rest.empty() && rest.front() == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = Lowered(rest.substr(1, close - 1));
        in6_addr address{};
        // Only checks that the brackets hold an IPv6 address; the result is built from the lowered
        // text, not from the parsed bytes.
        if (::inet_pton(AF_INET6, host.c_str(), &address) != 1) return std::nullopt;
        host = "[" + host + "]";
        after = rest.substr(close + 1);
    } else {
        // The first colon, not the last: in "host:1:2" all of ":1:2" is then taken for the port
        // and fails as a number.
        std::size_t colon = rest.find(':');
        host = Lowered(rest.substr(0, colon));
        if (!HostName(host)) return std::nullopt;
        after = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    }
    std::string origin = scheme + "://" + host;
    if (after.empty()) return origin;
    // Only a port may follow: a path, a query, a user or a second colon is no origin.
    if (after.front() != ':') return std::nullopt;
    unsigned long long port = 0;
    std::string digits(after.substr(1));
    // A colon with nothing after it fails in ParseUnsigned, which refuses empty text. Five digits
    // still reach 99999, hence the upper bound as well.
    if (digits.size() > 5 || !ParseUnsigned(digits, port) || port == 0 || port > 65535) return std::nullopt;
    if ((scheme == "http" && port == 80) || (scheme == "https" && port == 443)) return origin;
    // Written from the number rather than from the digits, which drops leading zeros.
    return origin + ":" + std::to_string(port);
}

std::string ServiceOptions::ListenText() const {
    // A colon in the host means IPv6, whose brackets ParseListen took off; without them the port
    // could not be told from the address.
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

// The defaults and ranges are written out by hand: they repeat the initial values in
// ServiceOptions and the checks in Parse, so a change to one has to be made in the other.
std::string ServiceOptions::Usage() {
    return "Usage: zavrel-feedback [options]\n"
           "  --help               show this text and exit\n"
           "  -V, --version        show the version and exit\n"
           "  --listen HOST:PORT   where to listen (default 127.0.0.1:8080; port 0: any free port)\n"
           "  --db FILE|URI        the SQLite database, created when missing (default feedback.db),\n"
           "                       or a postgresql:// URI (the password best in PGPASSWORD or ~/.pgpass)\n"
           "  --db-pool N          connections to PostgreSQL, from 1 to 64 (default 4)\n"
           "  --token-file FILE    the operators' bearer token for GET /api/feedback\n"
           "                       (without one, or with an empty one, the listing is off)\n"
           "  --cert FILE          TLS certificate chain (PEM); needs --key\n"
           "  --key FILE           TLS private key (PEM); needs --cert\n"
           "  --max-body BYTES     largest request body taken (default 65536)\n"
           "  --workers N          posts with the store at once, and listing threads, from 1 to\n"
           "                       1024 (default 64)\n"
           "  --max-connections N  connections held open at once, from 16 to 1000000 (default 10000)\n"
           "  --head-timeout S     seconds for a request's head from the connection's start or the\n"
           "                       request before, the body twice that after (1 to 300, default 10)\n"
           "  --trusted-proxy ADDR[/BITS]\n"
           "                       a proxy whose X-Forwarded-For names the client; repeatable\n"
           "  --allow-origin ORIGIN\n"
           "                       a web page's origin (scheme://host[:port]) whose scripts may\n"
           "                       post records (CORS); repeatable\n"
           "A value goes as --listen HOST:PORT or --listen=HOST:PORT. An option may be shortened\n"
           "while it stays unambiguous; given twice, the last one counts (--trusted-proxy and\n"
           "--allow-origin add up).\n"
           "There are no operands: whatever follows -- is refused.\n";
}

ServiceOptions::ParseResult ServiceOptions::Parse(const std::vector<std::string>& args) {
    ParseResult result;
    ServiceOptions& o = result.options;
    // Returns a copy of `result` with the message set; its options hold whatever was read before
    // the mistake, so a caller has to look at the error first.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    cli::LongOptions scan("zavrel-feedback", args, specs, ":hV");
    for (cli::Found found; scan.Next(found);) {
        if (!found.refused.empty()) return fail(found.refused);
        const int code = found.code;
        const std::string& value = found.value;
        const std::string name = "--" + std::string(found.spec->name);
        switch (code) {
        // As GNU programs do, these answer at once: what follows is not read.
        case Help: o.help = true; return result;
        case Version: o.version = true; return result;
        case Workers:
        case MaxConnections:
        case HeadTimeout: {
            struct Range {
                unsigned long long lowest, highest;
                std::size_t* value;
            };
            // These options differ only in range and target field, so the code selects both.
            // "--workers 2000" fails with "--workers: '2000' is not a number from 1 to 1024", and
            // a number too large for the type gives the same message.
            Range range = code == Workers          ? Range{1, 1024, &o.workers}
                          : code == MaxConnections ? Range{16, 1000000, &o.maxConnections}
                                                   : Range{1, 300, &o.headTimeout};
            auto [lowest, highest, target] = range;
            unsigned long long count = 0;
            if (!ParseUnsigned(value, count) || count < lowest || count > highest)
                return fail(name + ": '" + value + "' is not a number from " + std::to_string(lowest) + " to " +
                            std::to_string(highest));
            *target = static_cast<std::size_t>(count);
            break;
        }
        case TrustedProxy:
            // A throwaway list tries out the syntax; what is kept is the text, so whoever builds
            // the real list parses it again.
            if (!ProxyNetworks().Add(value))
                return fail("--trusted-proxy: '" + value + "' is not an IP address or ADDRESS/BITS");
            o.trustedProxies.push_back(value);
            break;
        case AllowOrigin: {
            auto origin = NormalOrigin(value);
            if (!origin)
                return fail("--allow-origin: '" + value +
                            "' is not an origin: http:// or https://, a host, an optional port, nothing after");
            if (std::find(o.allowedOrigins.begin(), o.allowedOrigins.end(), *origin) == o.allowedOrigins.end())
                o.allowedOrigins.push_back(*origin);
            break;
        }
        case Listen:
            if (!ParseListen(value, o.host, o.port))
                return fail("--listen: '" + value + "' is not HOST:PORT with a port from 0 to 65535");
            break;
        // Taken as it stands: whether it names a file or a URI is not looked at here.
        case Db: o.dbPath = value; break;
        case DbPool: {
            unsigned long long size = 0;
            if (!ParseUnsigned(value, size) || size == 0 || size > 64)
                return fail("--db-pool: '" + value + "' is not a number of connections from 1 to 64");
            o.dbPool = static_cast<std::size_t>(size);
            break;
        }
        case TokenFile: o.tokenFile = value; break;
        case Cert: o.certFile = value; break;
        case Key: o.keyFile = value; break;
        case MaxBody: {
            unsigned long long bytes = 0;
            // 1ull << 30 is the 1073741824 of the message.
            if (!ParseUnsigned(value, bytes) || bytes == 0 || bytes > 1ull << 30)
                return fail("--max-body: '" + value + "' is not a number of bytes from 1 to 1073741824");
            o.maxBody = static_cast<std::size_t>(bytes);
            break;
        }
        default: return fail("unknown option '" + scan.Element() + "'");
        }
    }
    if (const auto operand = scan.FirstOperand())
        return fail("unexpected operand '" + *operand + "': zavrel-feedback takes options only");
    // True when exactly one of the two is empty; `--cert=` with no name thus counts as not given.
    // Tls() looks at the certificate alone and relies on this rule.
    if (o.certFile.empty() != o.keyFile.empty()) return fail("--cert and --key go together");
    return result;
}

} // namespace feedback
