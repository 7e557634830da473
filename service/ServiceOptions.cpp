#include "service/ServiceOptions.h"

#include <charconv>

#include "service/ProxyNetworks.h"

namespace feedback {
namespace {

bool ParseUnsigned(const std::string& text, unsigned long long& out) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// HOST:PORT, with an IPv6 host in brackets.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos) return false;
        host = text.substr(0, colon);
        if (host.find(':') != std::string::npos) return false;
    }
    unsigned long long value = 0;
    if (host.empty() || !ParseUnsigned(text.substr(colon + 1), value) || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

std::string ServiceOptions::ListenText() const {
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

std::string ServiceOptions::Usage() {
    return "Usage: zavrel-feedback [options]\n"
           "  --help               show this text and exit\n"
           "  --version            show the version and exit\n"
           "  --listen HOST:PORT   where to listen (default 127.0.0.1:8080; port 0: any free port)\n"
           "  --db FILE|URI        the SQLite database, created when missing (default feedback.db),\n"
           "                       or a postgresql:// URI (the password best in PGPASSWORD or ~/.pgpass)\n"
           "  --db-pool N          connections to PostgreSQL, from 1 to 64 (default 4)\n"
           "  --token-file FILE    the operators' bearer token for GET /api/feedback\n"
           "                       (without one, or with an empty one, the listing is off)\n"
           "  --cert FILE          TLS certificate chain (PEM); needs --key\n"
           "  --key FILE           TLS private key (PEM); needs --cert\n"
           "  --max-body BYTES     largest request body taken (default 65536)\n"
           "  --workers N          requests served at once, from 1 to 1024 (default 64)\n"
           "  --max-connections N  connections held open at once, from 16 to 1000000 (default 10000)\n"
           "  --head-timeout S     seconds for a request's head from the connection's start or the\n"
           "                       request before, the body twice that after (1 to 300, default 10)\n"
           "  --trusted-proxy ADDR[/BITS]\n"
           "                       a proxy whose X-Forwarded-For names the client; repeatable\n";
}

ServiceOptions::ParseResult ServiceOptions::Parse(const std::vector<std::string>& args) {
    ParseResult result;
    ServiceOptions& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto takeValue = [&](std::string& out) -> bool {
            if (inlineValue) out = value;
            else if (i + 1 < args.size()) out = args[++i];
            else return false;
            return !out.empty();
        };

        if (arg == "--help" || arg == "-h") {
            if (inlineValue) return fail("--help takes no value");
            o.help = true;
        } else if (arg == "--version") {
            if (inlineValue) return fail("--version takes no value");
            o.version = true;
        } else if (arg == "--workers" || arg == "--max-connections" || arg == "--head-timeout") {
            struct Range {
                unsigned long long lowest, highest;
                std::size_t* value;
            };
            Range range = arg == "--workers"           ? Range{1, 1024, &o.workers}
                          : arg == "--max-connections" ? Range{16, 1000000, &o.maxConnections}
                                                       : Range{1, 300, &o.headTimeout};
            auto [lowest, highest, target] = range;
            std::string text;
            unsigned long long count = 0;
            if (!takeValue(text)) return fail(arg + " needs a number");
            if (!ParseUnsigned(text, count) || count < lowest || count > highest)
                return fail(arg + ": '" + text + "' is not a number from " + std::to_string(lowest) + " to " +
                            std::to_string(highest));
            *target = static_cast<std::size_t>(count);
        } else if (arg == "--trusted-proxy") {
            std::string text;
            if (!takeValue(text)) return fail("--trusted-proxy needs an address or ADDRESS/BITS");
            if (!ProxyNetworks().Add(text))
                return fail("--trusted-proxy: '" + text + "' is not an IP address or ADDRESS/BITS");
            o.trustedProxies.push_back(text);
        } else if (arg == "--listen") {
            std::string text;
            if (!takeValue(text)) return fail("--listen needs HOST:PORT");
            if (!ParseListen(text, o.host, o.port))
                return fail("--listen: '" + text + "' is not HOST:PORT with a port from 0 to 65535");
        } else if (arg == "--db") {
            if (!takeValue(o.dbPath)) return fail("--db needs a file name or a postgresql:// URI");
        } else if (arg == "--db-pool") {
            std::string text;
            unsigned long long size = 0;
            if (!takeValue(text)) return fail("--db-pool needs a number of connections");
            if (!ParseUnsigned(text, size) || size == 0 || size > 64)
                return fail("--db-pool: '" + text + "' is not a number of connections from 1 to 64");
            o.dbPool = static_cast<std::size_t>(size);
        } else if (arg == "--token-file") {
            if (!takeValue(o.tokenFile)) return fail("--token-file needs a file name");
        } else if (arg == "--cert") {
            if (!takeValue(o.certFile)) return fail("--cert needs a file name");
        } else if (arg == "--key") {
            if (!takeValue(o.keyFile)) return fail("--key needs a file name");
        } else if (arg == "--max-body") {
            std::string text;
            unsigned long long bytes = 0;
            if (!takeValue(text)) return fail("--max-body needs a number of bytes");
            if (!ParseUnsigned(text, bytes) || bytes == 0 || bytes > 1ull << 30)
                return fail("--max-body: '" + text + "' is not a number of bytes from 1 to 1073741824");
            o.maxBody = static_cast<std::size_t>(bytes);
        } else {
            return fail("unknown option '" + args[i] + "'");
        }
    }
    if (o.certFile.empty() != o.keyFile.empty()) return fail("--cert and --key go together");
    return result;
}

} // namespace feedback
