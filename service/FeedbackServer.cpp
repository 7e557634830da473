/*
 * Serves /api/feedback over HTTP or HTTPS: a POST checks and stores one record, a GET lists the
 * stored ones for the holder of the token. Bind creates and configures the server and must succeed
 * before Run, which serves until Stop. Both handlers work on the same store. Two thread-local
 * values carry a request's start time and body size from the pre-routing handler and ReadBody to
 * the logger, which writes a line for the request.
 */
#include "service/FeedbackServer.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "service/FeedbackRequest.h"
#include "service/FeedbackStore.h"

namespace feedback {
namespace {

constexpr const char* jsonType = "application/json";
constexpr std::size_t longestKey = 255;
constexpr std::size_t longestLoggedPath = 200;

// When this thread began on its current request and how much body it read,
// for the log line.
thread_local std::chrono::steady_clock::time_point requestStarted{};
// Per thread, because a request stays on one worker thread from routing to logging while other
// threads serve their own.
thread_local std::size_t requestBytes = 0;

std::string ErrorBody(const std::string& reason) { return nlohmann::json{{"error", reason}}.dump(); }

void Answer(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, jsonType);
}

// UTC, to the millisecond: 2026-03-02T09:00:00.123Z.
std::string NowUtc() {
    // Seconds and milliseconds both come from this one reading, so they cannot belong to different
    // moments. gmtime_r fills a local struct, where gmtime would share one between threads.
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    return text;
}

// What a client sent goes into the log only as printable ASCII, so it
// cannot forge or break lines.
std::string Printable(const std::string& text, std::size_t longest) {
    // A space becomes '?' too, so the parts of a log line stay separated by single spaces. A path
    // of 250 characters is cut to 200 followed by "...".
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= longest) {
            out += "...";
            break;
        }
        out += c > 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string MediaType(const std::string& contentType) {
    // Without a ';' find gives npos and substr takes the whole text. "Application/JSON;
    // charset=utf-8" becomes "application/json".
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return type;
}

bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > longestKey) return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

std::string OpenSslError() {
    // Takes the oldest error queued on this thread and drops the rest, so a later failure is not
    // reported with a leftover one.
    unsigned long code = ERR_get_error();
    if (!code) return "not a usable PEM certificate and key";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

bool Readable(const std::string& path) { return std::ifstream(path).good(); }

// Reaches the library's listening socket, which it keeps protected.
struct ListeningSocket : httplib::Server {
    // A derived class may name the protected member through itself, and the resulting pointer to
    // member belongs to the base, so it works on a plain Server. No ListeningSocket is ever
    // created.
    static int Of(httplib::Server& server) { return (server.*(&ListeningSocket::svr_sock_)).load(); }
};

} // namespace

FeedbackServer::FeedbackServer(const ServiceOptions& serviceOptions, FeedbackStore& feedbackStore, BearerToken bearer,
                               LogSink logSink)
    : options(serviceOptions),
      store(feedbackStore),
      token(std::move(bearer)),
      log(std::move(logSink)) {}

FeedbackServer::~FeedbackServer() = default;

const char* FeedbackServer::StoredBody() { return R"({"status":"stored"})"; }

bool FeedbackServer::ReadBody(const httplib::ContentReader& reader, httplib::Response& res, std::string& body) {
    bool read = reader([&](const char* data, std::size_t length) {
        body.append(data, length);
        requestBytes += length;
        return true;
    });
    // The library may have set a status already, such as 413 for a body over the limit, and that
    // one is kept. The response still has no body here; the error handler in ConfigureTransport
    // adds it.
    if (!read && (res.status < 400)) res.status = 400;
    return read;
}

// Must run before the server binds, because the socket options are applied when the listening
// socket is made.
void FeedbackServer::ConfigureTransport(httplib::Server& server, std::size_t maxBody, LogSink log) {
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a
    // second server share the port without a word.
    server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100);
    // Seconds, then microseconds. The limit is on each wait for the socket, not on the whole
    // request, so a slow client that keeps sending is not cut off by it.
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_payload_max_length(maxBody);
    // Only sets up the values for the log line; Unhandled lets routing go on as usual.
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStarted = std::chrono::steady_clock::now();
        requestBytes = 0;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The client gets a fixed text; what the exception said is not passed on.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Answer(res, 500, ErrorBody("internal error"));
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([maxBody](const httplib::Request&, httplib::Response& res) {
            // The library calls this for error statuses. Answers from the handlers already have a
            // body and pass unchanged; only failures the library found itself, such as an unknown
            // path, get their JSON body here.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            std::string reason = res.status == 413   ? "the body is larger than " + std::to_string(maxBody) + " bytes"
                                 : res.status == 404 ? "not found"
                                                     : "bad request";
            res.set_content(ErrorBody(reason), jsonType);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // `log` is called from the worker threads, possibly from several at once, so the sink must
    // cope with that.
    server.set_logger([log = std::move(log)](const httplib::Request& req, const httplib::Response& res) {
        // Never the headers (the token) nor the body (an e-mail address).
        std::string line = NowUtc() + " " + Printable(req.method, 16) + " " + Printable(req.path, longestLoggedPath) +
                           " " + std::to_string(res.status) + " " + std::to_string(requestBytes) + "B";
        // A zero start time means the pre-routing handler did not run for this request, so no
        // duration is written. It is cleared after use to keep one request's start from timing the
        // next on this thread.
        if (requestStarted != std::chrono::steady_clock::time_point{}) {
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStarted).count();
            char text[32];
            std::snprintf(text, sizeof text, " %.1fms", ms);
            line += text;
            requestStarted = {};
        }
        log(line);
    });
}

// Needs a bound server. Calling listen again on a socket that already listens just changes how
// many connections may wait.
void FeedbackServer::WidenListenQueue(httplib::Server& server) {
    int sock = ListeningSocket::Of(server);
    if (sock >= 0) ::listen(sock, SOMAXCONN);
}

bool FeedbackServer::Bind(std::string& error) {
    if (options.Tls()) {
        // Tested first so the message can name the file; the server object itself only tells that
        // it is not valid.
        for (const std::string* file : {&options.certFile, &options.keyFile}) {
            if (!Readable(*file)) {
                error = "cannot read " + *file;
                return false;
            }
        }
        auto tls = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
        if (!tls->is_valid()) {
            error = "cannot use the certificate " + options.certFile + " with the key " + options.keyFile + ": " +
                    OpenSslError();
            return false;
        }
        if (SSL_CTX_check_private_key(tls->ssl_context()) != 1) {
            error = "the key " + options.keyFile + " does not belong to the certificate " + options.certFile;
            return false;
        }
        server = std::move(tls);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    ConfigureTransport(*server, options.maxBody, log);
    server->Post("/api/feedback", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) { HandlePost(req, res, reader); });
    server->Get("/api/feedback", [this](const httplib::Request& req, httplib::Response& res) { HandleList(req, res); });

    // Port 0 lets the system choose a free port. `port` holds the one really in use, or a negative
    // value on failure.
    if (options.port == 0) {
        port = server->bind_to_any_port(options.host);
    } else {
        port = server->bind_to_port(options.host, options.port) ? options.port : -1;
    }
    if (port < 0) {
        error = "cannot listen on " + options.ListenText() +
                ": the port is in use, or the address is not one of this machine's";
        return false;
    }
    WidenListenQueue(*server);
    return true;
}

std::string FeedbackServer::Address() const {
    // Works on a copy with the bound port filled in, so a configured port of 0 is shown as the one
    // the system chose.
    ServiceOptions shown = options;
    shown.port = port;
    return std::string(options.Tls() ? "https://" : "http://") + shown.ListenText();
}

// False when there was no Bind. Otherwise it blocks its thread, so Stop has to come from another
// one.
bool FeedbackServer::Run() { return server && server->listen_after_bind(); }

void FeedbackServer::Stop() {
    if (server) server->stop();
}

void FeedbackServer::HandlePost(const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
    std::string body;
    // Read before the headers are judged, so a refusal leaves no body bytes waiting on a
    // connection that is kept alive.
    if (!ReadBody(reader, res, body)) return;
    if (MediaType(req.get_header_value("Content-Type")) != "application/x-www-form-urlencoded") {
        Answer(res, 415, ErrorBody("the body must be application/x-www-form-urlencoded"));
        return;
    }
    std::optional<std::string> key;
    // Counted first, since get_header_value would return one of several without a sign that there
    // were more. A request without the header is fine and leaves `key` empty.
    std::size_t keys = req.get_header_value_count("Idempotency-Key");
    if (keys > 1) {
        Answer(res, 400, ErrorBody("more than one Idempotency-Key"));
        return;
    }
    if (keys == 1) {
        key = req.get_header_value("Idempotency-Key");
        if (!ValidKey(*key)) {
            Answer(res, 400, ErrorBody("Idempotency-Key must be 1 to 255 visible ASCII characters"));
            return;
        }
    }
    std::string reason;
    auto request = FeedbackRequest::FromFormBody(body, reason);
    if (!request) {
        Answer(res, 400, ErrorBody(reason));
        return;
    }
    // A repeat under the same key counts as success, so a client that lost the first answer can
    // post again without harm. The same key with a different record gets 409.
    switch (store.Add(key, request->record, NowUtc())) {
    case FeedbackStore::AddOutcome::Stored: res.set_content(StoredBody(), jsonType); return;
    case FeedbackStore::AddOutcome::AlreadyStored: res.set_content(R"({"status":"already stored"})", jsonType); return;
    case FeedbackStore::AddOutcome::KeyConflict:
        Answer(res, 409, ErrorBody("this Idempotency-Key came with another record"));
        return;
    case FeedbackStore::AddOutcome::Failed:
        // The store's own message goes to the log; the client sees only a general text and is
        // asked to wait 5 seconds.
        log(NowUtc() + " store: " + store.LastError());
        res.set_header("Retry-After", "5");
        Answer(res, 503, ErrorBody("the record could not be stored; try again"));
        return;
    }
}

void FeedbackServer::HandleList(const httplib::Request& req, httplib::Response& res) {
    // Tested before the header, so with no token set up every caller gets the same 404 whatever it
    // sends.
    if (!token.Enabled()) {
        Answer(res, 404, ErrorBody("the listing is off"));
        return;
    }
    if (!token.Accepts(req.get_header_value("Authorization"))) {
        res.set_header("WWW-Authenticate", R"(Bearer realm="zavrel-feedback")");
        Answer(res, 401, ErrorBody("a valid bearer token is needed"));
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    try {
        for (const FeedbackStore::Row& row : store.List()) {
            // Parsed so the record appears as an object inside the list. Text that does not parse
            // is listed as a plain string, so one bad row does not spoil the rest.
            nlohmann::ordered_json record = nlohmann::ordered_json::parse(row.record, nullptr, false);
            list.push_back({{"id", row.id},
                            {"key", row.key ? nlohmann::ordered_json(*row.key) : nlohmann::ordered_json(nullptr)},
                            {"receivedAt", row.receivedAt},
                            {"record", record.is_discarded() ? nlohmann::ordered_json(row.record) : record}});
        }
    } catch (const std::exception& e) {
        log(NowUtc() + " store: " + e.what());
        Answer(res, 503, ErrorBody("the records could not be read; try again"));
        return;
    }
    // Keeps the records, which hold e-mail addresses, out of caches on the way.
    res.set_header("Cache-Control", "no-store");
    // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them, and this
    // call is outside the try block.
    res.set_content(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), jsonType);
}

} // namespace feedback
