#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace feedback {

// The command line of zavrel-feedback.
struct ServiceOptions {
    std::string host = "127.0.0.1";
    // 0: any free port; the one bound is printed.
    int port = 8080;
    // A SQLite file, or a postgresql:// URI.
    std::string dbPath = "feedback.db";
    // Connections to a PostgreSQL database, each with its writer.
    std::size_t dbPool = 4;
    // Empty: the listing is off.
    std::string tokenFile;
    // Both or neither: https when set.
    std::string certFile;
    std::string keyFile;
    std::size_t maxBody = 64 * 1024;
    // Requests served at once: each holds a thread while the store works.
    std::size_t workers = 64;
    // Connections held open at once, idle and slow ones included.
    std::size_t maxConnections = 10000;
    // The whole request head within this many seconds of a connection's
    // start (its TLS handshake included) or of its request before; the body
    // within twice that after.
    std::size_t headTimeout = 10;
    // Peers whose X-Forwarded-For is believed, as given ("10.0.0.0/8").
    std::vector<std::string> trustedProxies;
    // Web pages whose scripts may post records (cross-origin), each as
    // NormalOrigin gives it. None: no request gets a CORS header.
    std::vector<std::string> allowedOrigins;
    bool help = false;
    bool version = false;

    bool Tls() const { return !certFile.empty(); }
    // "127.0.0.1:8080", "[::1]:8080".
    std::string ListenText() const;

    struct ParseResult;
    // As GNU programs do, with the C library's getopt_long: --opt VALUE or
    // --opt=VALUE, unambiguous abbreviations, `--`, the last of a repeated
    // option (--trusted-proxy and --allow-origin add up); --help and
    // --version end the scan.
    static ParseResult Parse(const std::vector<std::string>& args);
    static std::string Usage();
};

// An origin as browsers send it in `Origin`: "https://play.example",
// "http://127.0.0.1:8000", "http://[::1]:8000" (http or https, a host, a
// port only when it is not the scheme's own, nothing after). Scheme and host
// in lower case, a default port dropped, so that however an operator wrote
// it, it compares equal to what a browser sends. Nothing for anything else.
std::optional<std::string> NormalOrigin(std::string_view text);

struct ServiceOptions::ParseResult {
    ServiceOptions options;
    // Set when the command line is wrong.
    std::string error;
};

} // namespace feedback
