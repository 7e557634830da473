/*
 * Answers feedback posts, listings and health checks over HTTP or HTTPS on top of libmicrohttpd.
 * Bind opens the socket; Run starts the library, blocks until Stop and then drains. The library's
 * event threads call Dispatch, which builds a Request from the head, refuses what it can early,
 * collects the body and hands over to Route. Posts go to the store, listings and readiness checks
 * to worker pools, with the connection suspended meanwhile; whoever finishes fills in the Request
 * and resumes the connection, and the event thread sends the answer. OnCompleted deletes the
 * Request, so other threads must not touch it after the resume.
 */
#include "service/FeedbackServer.h"

#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "service/ConnectionDeadlines.h"
#include "service/FeedbackRequest.h"
#include "service/FeedbackStore.h"
#include "service/TlsCredentials.h"
#include "service/WorkerPool.h"

namespace feedback {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* jsonType = "application/json";
constexpr const char* feedbackPath = "/api/feedback";
constexpr std::size_t longestKey = 255;
constexpr std::size_t longestLoggedPath = 200;
constexpr std::size_t longestRequestId = 64;
// A connection silent this long is closed by the library itself.
constexpr unsigned idleSeconds = 30;
// What one connection may hold: its read buffer and the head's records. A
// head that does not fit is answered 431 by the library.
constexpr std::size_t connectionMemory = 32 * 1024;
constexpr std::chrono::milliseconds readyWithin{1000};
// How long a stop waits for answers already under way.
constexpr std::chrono::seconds finishTime{5};

std::string ErrorBody(const std::string& reason) { return nlohmann::json{{"error", reason}}.dump(); }

// UTC, to the millisecond: 2026-03-02T09:00:00.123Z.
std::string NowUtc() {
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
std::string Printable(std::string_view text, std::size_t longest) {
    // Spaces are replaced too, so each logged value stays one word: "a b" becomes "a?b". With a
    // limit of 3, "abcdef" comes out as "abc...", so the result can be three characters longer
    // than `longest`.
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

// Cuts the parameters off and lowers the case, so "Text/HTML ; charset=UTF-8" gives "text/html"
// and can be compared directly.
std::string MediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return type;
}

// Refuses empty text, spaces, control characters and anything beyond ASCII, so a value that passes
// can be put into a header or a log line unchanged.
bool Visible(std::string_view text, std::size_t longest) {
    if (text.empty() || text.size() > longest) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Changes neither text: true when both are equal but for case. The lengths are compared first
// because std::equal would otherwise read past the end of a shorter `b`.
bool Lower(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Digits only: a sign, a space or trailing text gives nothing. Nineteen digits are at most
// 9999999999999999999, which still fits 64 unsigned bits, so the length check rules out overflow
// before parsing.
std::optional<unsigned long long> Number(std::string_view text) {
    unsigned long long value = 0;
    if (text.empty() || text.size() > 19) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Sixteen hex digits and the terminating NUL fill the buffer exactly. Each thread seeds a
// generator of its own, so no lock is needed.
std::string NewRequestId() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// The socket context is what OnConnection stored when the connection opened. The result may be
// null, which Enter accepts.
ConnectionDeadlines::Connection* DeadlineOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionDeadlines::Connection*>(info->socket_context) : nullptr;
}

} // namespace

// One request, from its head to its answer.
struct FeedbackServer::Request {
    MHD_Connection* connection = nullptr;
    std::string method, path, id, client;
    Clock::time_point started = Clock::now();

    // From the head.
    std::size_t headers = 0;
    // Every value is kept, not just the last, so that CheckPost can refuse a request with two
    // keys.
    std::vector<std::string> keys;
    std::string contentType, authorization, forwardedFor, givenId;
    std::optional<std::string> contentLength;
    std::vector<std::string> origins;
    bool preflight = false;
    // The Origin, as sent, when it is one the service was given; its
    // answers say that page may read them.
    std::string allowedOrigin;

    std::string body;
    // Counts everything received, also what is thrown away after an early answer, so it can exceed
    // the size of `body`.
    std::size_t bytes = 0;
    // A post's checked parts, for the store.
    std::optional<std::string> key;
    std::string record, receivedAt;

    // Set by whichever thread answers; `lock` makes a worker's answer
    // visible to the event thread that sends it.
    std::mutex lock;
    // Set once the connection is suspended, and used on the event thread only: it keeps OnRequest
    // from routing the same request again after the resume.
    bool submitted = false;
    bool answered = false;
    bool queued = false;
    int status = 200;
    std::string answer;
    std::vector<std::pair<std::string, std::string>> extraHeaders;

    // A thread other than the event thread must hold `lock` while calling this, and must add its
    // `extraHeaders` before letting that lock go.
    void Set(int code, std::string text) {
        status = code;
        answer = std::move(text);
        answered = true;
    }
};

// The library's callbacks, which reach the server through their closure.
struct Dispatch {
    // Called once per header field; returning MHD_YES goes on to the next. For a repeated field
    // with a single slot the last value wins, while repeated X-Forwarded-For lines are joined in
    // order, "a" and "b" to "a,b", as one list.
    static enum MHD_Result HeaderSeen(void* cls, enum MHD_ValueKind, const char* name, const char* value) {
        auto& request = *static_cast<FeedbackServer::Request*>(cls);
        ++request.headers;
        std::string_view key(name ? name : "");
        std::string text(value ? value : "");
        if (Lower(key, "Idempotency-Key")) request.keys.push_back(text);
        else if (Lower(key, "Content-Type")) request.contentType = text;
        else if (Lower(key, "Content-Length")) request.contentLength = text;
        else if (Lower(key, "Authorization")) request.authorization = text;
        else if (Lower(key, "X-Request-Id")) request.givenId = text;
        else if (Lower(key, "Origin")) request.origins.push_back(text);
        else if (Lower(key, "Access-Control-Request-Method")) request.preflight = true;
        else if (Lower(key, "X-Forwarded-For"))
            request.forwardedFor += (request.forwardedFor.empty() ? "" : ",") + text;
        return MHD_YES;
    }

    // Fills in the request from its head. The headers are read first, because working out the
    // client's address needs X-Forwarded-For and the id may come from X-Request-Id.
    static void Begin(FeedbackServer& server, FeedbackServer::Request& request, MHD_Connection* connection,
                      const char* url, const char* method) {
        request.connection = connection;
        request.method = method ? method : "";
        request.path = url ? url : "";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &HeaderSeen, &request);

        ProxyNetworks::Address peer{};
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            peer = ProxyNetworks::FromSocket(info->client_addr).value_or(peer);
        // Forwarding headers count only when the direct peer is one of the configured proxies;
        // otherwise a client could name any address it liked for the log.
        bool viaProxy = server.trusted.Contains(peer);
        ProxyNetworks::Address client = viaProxy ? server.trusted.Client(peer, request.forwardedFor) : peer;
        request.client = ProxyNetworks::Text(client);
        if (client != peer) request.client += " via " + ProxyNetworks::Text(peer);
        // Our own proxy may name the request already; nobody else may.
        request.id = viaProxy && Visible(request.givenId, longestRequestId) ? request.givenId : NewRequestId();
        // The normalised form is compared, but the header is echoed as it was sent, since a
        // browser expects its own spelling back. More than one Origin counts as none allowed.
        const auto& allowed = server.options.allowedOrigins;
        if (request.origins.size() == 1 && !allowed.empty()) {
            auto origin = NormalOrigin(request.origins.front());
            if (origin && std::find(allowed.begin(), allowed.end(), *origin) != allowed.end())
                request.allowedOrigin = request.origins.front();
        }
    }

    // Cross-origin posts: only to the feedback path, and only with origins given.
    static bool CrossOrigin(const FeedbackServer& server, const FeedbackServer::Request& request) {
        return !server.options.allowedOrigins.empty() && request.path == feedbackPath &&
               (request.method == "POST" || request.method == "OPTIONS");
    }

    // What a browser asks before a page's post: whether that origin may send
    // a POST with these headers. The browser itself holds the request to
    // what the answer allows.
    static bool Preflight(const FeedbackServer& server, FeedbackServer::Request& request) {
        // All of these must hold; otherwise the request falls through to the ordinary method check
        // in Screen, which answers OPTIONS with 405.
        if (!CrossOrigin(server, request) || request.method != "OPTIONS" || !request.preflight ||
            request.allowedOrigin.empty())
            return false;
        request.extraHeaders.emplace_back("Access-Control-Allow-Methods", "POST");
        request.extraHeaders.emplace_back("Access-Control-Allow-Headers", "Content-Type, Idempotency-Key");
        request.extraHeaders.emplace_back("Access-Control-Max-Age", "600");
        request.Set(204, "");
        return true;
    }

    // The headers that let the page read an answer, and tell caches it
    // depends on who asked.
    static std::vector<std::pair<std::string, std::string>> CorsHeaders(const FeedbackServer& server,
                                                                        const FeedbackServer::Request& request) {
        std::vector<std::pair<std::string, std::string>> headers;
        if (!CrossOrigin(server, request)) return headers;
        // Added before the origin is looked at, so that answers to origins not allowed carry it
        // too; without it a cache could give one page the answer made for another.
        headers.emplace_back("Vary", "Origin");
        if (request.allowedOrigin.empty()) return headers;
        headers.emplace_back("Access-Control-Allow-Origin", request.allowedOrigin);
        if (request.method == "POST")
            headers.emplace_back("Access-Control-Expose-Headers", "Retry-After, X-Request-Id");
        return headers;
    }

    // Refusals that need no body: answered before any of it is read.
    static void Screen(FeedbackServer& server, FeedbackServer::Request& request) {
        // The order decides which refusal is given: too many fields, then an unknown path, then
        // the method, then the announced size. Leaving without an answer set means that the body
        // is to be read.
        if (request.headers > FeedbackServer::maxHeaders) {
            request.Set(431, ErrorBody("more than " + std::to_string(FeedbackServer::maxHeaders) + " header fields"));
            return;
        }
        bool get = request.method == "GET" || request.method == "HEAD";
        bool known = request.path == feedbackPath || request.path == "/healthz" || request.path == "/readyz";
        if (!known) {
            request.Set(404, ErrorBody("not found"));
            return;
        }
        if (Preflight(server, request)) return;
        bool allowed = request.path == feedbackPath ? get || request.method == "POST" : get;
        if (!allowed) {
            request.extraHeaders.emplace_back("Allow", request.path == feedbackPath ? "GET, HEAD, POST" : "GET, HEAD");
            request.Set(405, ErrorBody("method not allowed"));
            return;
        }
        if (request.contentLength) {
            // A length that Number can't read isn't refused here; OnRequest still counts the
            // body's bytes as they arrive.
            auto length = Number(*request.contentLength);
            if (length && *length > server.options.maxBody) TooLarge(server, request);
        }
    }

    static void TooLarge(FeedbackServer& server, FeedbackServer::Request& request) {
        request.Set(413, ErrorBody("the body is larger than " + std::to_string(server.options.maxBody) + " bytes"));
    }

    // A body that grows past the limit mid-way: the library cannot answer
    // before it has read the whole request, so the answer is written here
    // and the connection closed, reading nothing more.
    static void RefuseMidBody(FeedbackServer& server, FeedbackServer::Request& request) {
        TooLarge(server, request);
        std::string cors;
        for (const auto& [name, value] : CorsHeaders(server, request)) cors += name + ": " + value + "\r\n";
        std::string text = "HTTP/1.1 413 Content Too Large\r\nContent-Type: application/json\r\nConnection: "
                           "close\r\nX-Request-Id: " +
                           request.id + "\r\n" + cors + "Content-Length: " + std::to_string(request.answer.size()) +
                           "\r\n\r\n" + request.answer;
        // With TLS the text must go through the session; written to the socket directly it would
        // go out unencrypted and break the stream.
        const MHD_ConnectionInfo* tls = MHD_get_connection_info(request.connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
        if (tls && tls->tls_session) {
            gnutls_record_send(static_cast<gnutls_session_t>(tls->tls_session), text.data(), text.size());
        } else if (const MHD_ConnectionInfo* fd =
                       MHD_get_connection_info(request.connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            ::send(fd->connect_fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd->connect_fd, SHUT_WR);
        }
        // Counts as answered although the library was given no response; OnRequest then returns
        // MHD_NO, which makes the library close the connection.
        request.queued = true;
        server.log(NowUtc() + " " + request.client + " " + request.id + " " + Printable(request.method, 16) + " " +
                   Printable(request.path, longestLoggedPath) + " 413 " + std::to_string(request.bytes) + "B (closed)");
    }

    // Runs on the event thread and is the one place where a response is handed to the library.
    // Returning MHD_NO makes the library close the connection.
    static enum MHD_Result Queue(FeedbackServer& server, FeedbackServer::Request& request) {
        request.queued = true;
        // Copied, so the response doesn't depend on the Request, which OnCompleted deletes.
        MHD_Response* response = MHD_create_response_from_buffer(
            request.answer.size(), const_cast<char*>(request.answer.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        // A preflight's 204 has no body to name the type of.
        if (!request.answer.empty()) MHD_add_response_header(response, "Content-Type", jsonType);
        MHD_add_response_header(response, "X-Request-Id", request.id.c_str());
        for (const auto& [name, value] : request.extraHeaders)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        for (const auto& [name, value] : CorsHeaders(server, request))
            MHD_add_response_header(response, name.c_str(), value.c_str());
        enum MHD_Result result =
            MHD_queue_response(request.connection, static_cast<unsigned>(request.status), response);
        MHD_destroy_response(response);

        // Never the headers (the token) nor the body (an e-mail address).
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - request.started).count();
        char took[32];
        std::snprintf(took, sizeof took, " %.1fms", ms);
        server.log(NowUtc() + " " + request.client + " " + request.id + " " + Printable(request.method, 16) + " " +
                   Printable(request.path, longestLoggedPath) + " " + std::to_string(request.status) + " " +
                   std::to_string(request.bytes) + "B" + took);
        return result;
    }

    // The library calls this several times for one request: with the head, when the context is
    // still null, then with each piece of the body, then with a size of 0 at the end, and again
    // after a resume. Setting `*size` to 0 says that the whole piece was taken.
    static enum MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                     const char*, const char* data, size_t* size, void** context) {
        auto& server = *static_cast<FeedbackServer*>(cls);
        auto* request = static_cast<FeedbackServer::Request*>(*context);
        if (!request) {
            // Counted here and taken off in OnCompleted. Run waits on this number when it stops; a
            // connection idle between requests isn't in it.
            ++server.live;
            request = new FeedbackServer::Request;
            *context = request;
            Begin(server, *request, connection, url, method);
            server.deadlines->Enter(DeadlineOf(connection), ConnectionDeadlines::Phase::ReadingBody);
            Screen(server, *request);
            return request->answered ? Queue(server, *request) : MHD_YES;
        }
        if (*size > 0) {
            request->bytes += *size;
            if (request->queued) {
                *size = 0;
                return MHD_YES;
            }
            // Checked before appending, so `body` never holds more than the limit; a body of
            // exactly maxBody bytes passes.
            if (request->body.size() + *size > server.options.maxBody) {
                RefuseMidBody(server, *request);
                return MHD_NO;
            }
            request->body.append(data, *size);
            *size = 0;
            return MHD_YES;
        }
        if (request->queued) return MHD_YES;
        // True at most once per request, when the body is complete. The phase changes first, so
        // the time the store takes isn't held against the client.
        if (!request->submitted && !request->answered) {
            server.deadlines->Enter(DeadlineOf(connection), ConnectionDeadlines::Phase::Answering);
            server.Route(*request);
            // Suspended: another thread writes the answer, and the library
            // calls again once it is done.
            if (request->submitted) return MHD_YES;
        }
        // Reached when Route answered at once, or after a resume. In the second case taking the
        // lock makes the other thread's status, text and headers visible here.
        bool answered;
        {
            std::lock_guard guard(request->lock);
            answered = request->answered;
        }
        return answered ? Queue(server, *request) : MHD_YES;
    }

    static void OnCompleted(void* cls, MHD_Connection* connection, void** context, enum MHD_RequestTerminationCode) {
        auto& server = *static_cast<FeedbackServer*>(cls);
        // The context is null if the request ended before OnRequest ever saw it, and then it was
        // never counted.
        if (*context) --server.live;
        delete static_cast<FeedbackServer::Request*>(*context);
        *context = nullptr;
        server.deadlines->Enter(DeadlineOf(connection), ConnectionDeadlines::Phase::AwaitingHead);
    }

    static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             enum MHD_ConnectionNotificationCode code) {
        auto& server = *static_cast<FeedbackServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socketContext = server.deadlines->Opened(fd ? fd->connect_fd : -1);
        } else {
            server.deadlines->Closed(static_cast<ConnectionDeadlines::Connection*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    static void OnLibraryMessage(void* cls, const char* format, va_list arguments) {
        auto& server = *static_cast<FeedbackServer*>(cls);
        char text[512];
        // The library's own format, with its own arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::vsnprintf(text, sizeof text, format, arguments);
#pragma GCC diagnostic pop
        // Messages longer than the buffer are cut. Control characters become spaces, so a line
        // break at the end is trimmed and one message gives one log line.
        std::string line;
        for (unsigned char c : std::string_view(text)) line += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : ' ';
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The handler's own refusal of a body past the limit, logged already.
        if (line.rfind("Application reported internal error", 0) == 0) return;
        server.log(NowUtc() + " http: " + line);
    }
};

FeedbackServer::FeedbackServer(const ServiceOptions& serviceOptions, FeedbackStore& feedbackStore, BearerToken bearer,
                               LogSink logSink)
    : options(serviceOptions),
      store(feedbackStore),
      log(std::move(logSink)),
      token(std::make_shared<const BearerToken>(std::move(bearer))) {
    for (const std::string& proxy : options.trustedProxies) trusted.Add(proxy);
}

FeedbackServer::~FeedbackServer() {
    // A running library owns the listening socket and closes it.
    if (daemon) MHD_stop_daemon(daemon);
    else if (listenFd >= 0) ::close(listenFd);
}

// Only the pointer is copied under the lock. The caller's copy keeps that token alive, so Reload
// can replace it while a listing is still using the old one.
std::shared_ptr<const BearerToken> FeedbackServer::Token() const {
    std::lock_guard guard(tokenLock);
    return token;
}

// Has to succeed before Run. The certificate is loaded first, so a bad one is reported without a
// port being opened.
bool FeedbackServer::Bind(std::string& error) {
    if (options.Tls()) {
        tls = std::make_unique<TlsCredentials>();
        if (!tls->Load(options.certFile, options.keyFile, error)) return false;
        tls->Install();
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string portText = std::to_string(options.port);
    std::string cannot = "cannot listen on " + options.ListenText();
    if (::getaddrinfo(options.host.c_str(), portText.c_str(), &hints, &found) != 0 || !found) {
        error = cannot + ": the address is not one of this machine's";
        return false;
    }
    // Only the first address found is used. The socket is non-blocking, as the library's event
    // threads accept from it, and close-on-exec, so child programs don't inherit the port.
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    int yes = 1;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server share the
    // port without a word.
    bool bound = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                 ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    ::freeaddrinfo(found);
    if (!bound) {
        if (fd >= 0) ::close(fd);
        error = cannot + ": the port is in use, or the address is not one of this machine's";
        return false;
    }
    // Read back from the socket: with a configured port of 0 the system picks one, and this is how
    // Address can name it.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    listenFd = fd;
    return true;
}

std::string FeedbackServer::Address() const {
    ServiceOptions shown = options;
    shown.port = port;
    return std::string(options.Tls() ? "https://" : "http://") + shown.ListenText();
}

// Starts the service and blocks until Stop; false when there is no bound socket or the library
// doesn't start. The deadlines and pools are made before the library starts, since its callbacks
// use them without checking.
bool FeedbackServer::Run() {
    if (listenFd < 0) return false;
    std::chrono::seconds headTime(options.headTimeout);
    // The second time is added to the first: a head time-out of 10 s allows 30 s from the start to
    // the end of the body.
    deadlines = std::make_unique<ConnectionDeadlines>(headTime, 2 * headTime);
    workers = std::make_unique<WorkerPool>(options.workers, "worker");
    // Readiness checks have a thread of their own, so long listings can't hold them up.
    probes = std::make_unique<WorkerPool>(1, "probe");

    unsigned eventThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // Past the descriptors this process may open, accepting would fail in
    // a loop; leave room for the store's files and connections.
    std::size_t connectionLimit = options.maxConnections;
    // With a limit of 1024 descriptors at most 896 connections are taken, with 256 or fewer 128; a
    // lower maxConnections still holds.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        connectionLimit = std::min<std::size_t>(connectionLimit, files.rlim_cur > 256 ? files.rlim_cur - 128 : 128);
    // Suspending has to be allowed at the start, or Route could not park a connection.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (tls) flags |= MHD_USE_TLS;
    using Logger = void (*)(void*, const char*, va_list);
    std::vector<MHD_OptionItem> settings{
        // First, or the library's own logger has the others' messages.
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(static_cast<Logger>(&Dispatch::OnLibraryMessage)),
         this},
        {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, eventThreads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(connectionLimit), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(connectionMemory), nullptr},
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Dispatch::OnCompleted), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Dispatch::OnConnection), this},
    };
    // Options given as one pointer take it from the second field.
    if (tls) settings.push_back({MHD_OPTION_HTTPS_CERT_CALLBACK, 0, TlsCredentials::Callback()});
    settings.push_back({MHD_OPTION_END, 0, nullptr});
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Dispatch::OnRequest, this, MHD_OPTION_ARRAY, settings.data(),
                              MHD_OPTION_END);
    if (!daemon) {
        log(NowUtc() + " http: the server could not start");
        return false;
    }
    {
        std::unique_lock guard(runLock);
        runChanged.wait(guard, [&] { return stopRequested; });
    }
    // What is waiting on the store is answered; what comes meanwhile is told
    // to try again. (The library's quiesce, which would stop new
    // connections, races with its own epoll threads and can abort.)
    workers->Stop();
    probes->Stop();
    // Every post with the store or waiting for it is answered first: the
    // library must not stop with a connection suspended.
    {
        // Set under the lock Route takes to decide on a post: each post is either counted or
        // queued before this, and waited for, or sees the flag and is refused.
        std::unique_lock guard(postLock);
        draining = true;
        postsIdle.wait(guard, [&] { return postsInFlight == 0 && waitingPosts.empty(); });
    }
    // Idle keep-alive connections are not waited for, answers on their way are.
    auto until = Clock::now() + finishTime;
    while (live.load() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // It closes the listening socket too.
    MHD_stop_daemon(daemon);
    // Cleared so that the destructor doesn't stop the library or close the socket a second time;
    // another Run returns false until Bind has succeeded again.
    daemon = nullptr;
    listenFd = -1;
    return true;
}

// May come from any thread, but takes a mutex, so not from within a signal handler.
void FeedbackServer::Stop() {
    {
        std::lock_guard guard(runLock);
        stopRequested = true;
    }
    runChanged.notify_all();
}

// The token and the certificate are reloaded independently, and each stays as it was if loading it
// fails. TLS itself isn't switched on or off here.
void FeedbackServer::Reload() {
    if (!options.tokenFile.empty()) {
        try {
            std::string note;
            // A failed read throws before the swap below. A missing file isn't a failure: it gives
            // an empty token, which turns the listing off.
            auto fresh = std::make_shared<const BearerToken>(BearerToken::FromFile(options.tokenFile, note));
            {
                std::lock_guard guard(tokenLock);
                token = std::move(fresh);
            }
            log(NowUtc() + " reload: token file read" + (note.empty() ? "" : " (" + note + "; the listing is off)"));
        } catch (const std::exception& e) {
            log(NowUtc() + " reload: " + e.what() + "; the token in use stays");
        }
    }
    if (tls) {
        std::string error;
        if (tls->Load(options.certFile, options.keyFile, error)) {
            tls->Install();
            log(NowUtc() + " reload: certificate read");
        } else {
            log(NowUtc() + " reload: " + error + "; the certificate in use stays");
        }
    }
}

// Once the whole request is read, on the event thread.
void FeedbackServer::Route(Request& request) {
    // Answered on the event thread, without the store or a pool, so it shows just that the process
    // is serving.
    if (request.path == "/healthz") {
        request.Set(200, R"({"status":"ok"})");
        request.extraHeaders.emplace_back("Cache-Control", "no-store");
        return;
    }
    // For connections already suspended: it fills in the answer, and the caller must resume the
    // connection afterwards, or the answer would never be sent.
    auto stopping = [](Request& late) {
        std::lock_guard guard(late.lock);
        late.extraHeaders.emplace_back("Retry-After", "1");
        late.extraHeaders.emplace_back("Connection", "close");
        late.Set(503, ErrorBody("the service is stopping; try again"));
    };
    if (request.method == "POST") {
        if (!CheckPost(request)) return;
        // Suspended before the store may answer, which it does from its own thread.
        MHD_suspend_connection(request.connection);
        request.submitted = true;
        bool start = false, refused = false;
        {
            // At most options.workers posts are with the store at a time; with 4, a fifth waits in
            // order of arrival until PostDone passes it a slot. A waiting post holds no thread.
            std::lock_guard guard(postLock);
            if (draining) {
                refused = true;
            } else if (postsInFlight < options.workers) {
                ++postsInFlight;
                start = true;
            } else {
                waitingPosts.push_back(&request);
            }
        }
        if (refused) {
            stopping(request);
            MHD_resume_connection(request.connection);
        } else if (start) {
            StartPost(request);
        }
        return;
    }
    WorkerPool& pool = request.path == "/readyz" ? *probes : *workers;
    MHD_suspend_connection(request.connection);
    request.submitted = true;
    // The reference stays good because a suspended connection can't complete. The inner block
    // releases the request's lock before the resume; after it the event thread may delete the
    // Request, lock and all.
    auto job = [this, &request] {
        {
            std::lock_guard guard(request.lock);
            if (request.path == "/readyz") HandleReady(request);
            else HandleList(request);
        }
        MHD_resume_connection(request.connection);
    };
    if (!pool.Submit(job)) {
        stopping(request);
        MHD_resume_connection(request.connection);
    }
}

bool FeedbackServer::CheckPost(Request& request) {
    if (MediaType(request.contentType) != "application/x-www-form-urlencoded") {
        request.Set(415, ErrorBody("the body must be application/x-www-form-urlencoded"));
        return false;
    }
    if (request.keys.size() > 1) {
        request.Set(400, ErrorBody("more than one Idempotency-Key"));
        return false;
    }
    if (request.keys.size() == 1) {
        request.key = request.keys.front();
        if (!Visible(*request.key, longestKey)) {
            request.Set(400, ErrorBody("Idempotency-Key must be 1 to 255 visible ASCII characters"));
            return false;
        }
    }
    std::string reason;
    auto record = FeedbackRequest::FromFormBody(request.body, reason);
    if (!record) {
        request.Set(400, ErrorBody(reason));
        return false;
    }
    request.record = std::move(record->record);
    // Taken here, so a post that waits for a slot keeps the time it came in.
    request.receivedAt = NowUtc();
    return true;
}

// The caller must already have counted a slot in postsInFlight; PostDone gives it back or hands it
// on. The request outlives the store's work because its connection is suspended.
void FeedbackServer::StartPost(Request& request) {
    store.AddThen(request.key, request.record, request.receivedAt, [this, &request](FeedbackStore::AddOutcome outcome) {
        PostDone(request, static_cast<int>(outcome));
    });
}

void FeedbackServer::PostDone(Request& request, int outcome) {
    {
        std::lock_guard guard(request.lock);
        switch (static_cast<FeedbackStore::AddOutcome>(outcome)) {
        case FeedbackStore::AddOutcome::Stored: request.Set(200, R"({"status":"stored"})"); break;
        case FeedbackStore::AddOutcome::AlreadyStored: request.Set(200, R"({"status":"already stored"})"); break;
        case FeedbackStore::AddOutcome::KeyConflict:
            request.Set(409, ErrorBody("this Idempotency-Key came with another record"));
            break;
        case FeedbackStore::AddOutcome::Failed:
            log(NowUtc() + " " + request.id + " store: " + store.LastError());
            request.extraHeaders.emplace_back("Retry-After", "5");
            request.Set(503, ErrorBody("the record could not be stored; try again"));
            break;
        }
    }
    // Once resumed the request may end at any moment: nothing of it after this.
    MHD_resume_connection(request.connection);
    Request* next = nullptr;
    {
        // A waiting post takes over the slot, so the count is lowered only when none waits: with 4
        // in flight and 1 waiting, the next to finish leaves 4, the one after it 3. The count can
        // thus reach 0 only with the queue empty, which is what Run waits for.
        std::lock_guard guard(postLock);
        if (!waitingPosts.empty()) {
            next = waitingPosts.front();
            waitingPosts.pop_front();
        } else if (--postsInFlight == 0) {
            postsIdle.notify_all();
        }
    }
    // Outside the lock, since the store's callback leads into PostDone, which takes it again.
    if (next) StartPost(*next);
}

void FeedbackServer::HandleList(Request& request) {
    std::shared_ptr<const BearerToken> current = Token();
    if (!current->Enabled()) {
        request.Set(404, ErrorBody("the listing is off"));
        return;
    }
    if (!current->Accepts(request.authorization)) {
        request.extraHeaders.emplace_back("WWW-Authenticate", R"(Bearer realm="zavrel-feedback")");
        request.Set(401, ErrorBody("a valid bearer token is needed"));
        return;
    }
    std::int64_t after = 0;
    std::size_t limit = defaultPage;
    if (const char* text = MHD_lookup_connection_value(request.connection, MHD_GET_ARGUMENT_KIND, "after")) {
        auto value = Number(text);
        // Number lets through up to 9999999999999999999, more than a signed 64-bit id can hold.
        if (!value || *value > static_cast<unsigned long long>(INT64_MAX)) {
            request.Set(400, ErrorBody("after must be a record id, a whole number from 0"));
            return;
        }
        after = static_cast<std::int64_t>(*value);
    }
    if (const char* text = MHD_lookup_connection_value(request.connection, MHD_GET_ARGUMENT_KIND, "limit")) {
        auto value = Number(text);
        // Zero must be refused: an empty page would count as full below, and rows.back() would
        // have nothing to read.
        if (!value || *value == 0 || *value > longestPage) {
            request.Set(400, ErrorBody("limit must be a whole number from 1 to " + std::to_string(longestPage)));
            return;
        }
        limit = static_cast<std::size_t>(*value);
    }
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    std::vector<FeedbackStore::Row> rows;
    try {
        rows = store.List(after, limit);
    } catch (const std::exception& e) {
        log(NowUtc() + " " + request.id + " store: " + e.what());
        request.Set(503, ErrorBody("the records could not be read; try again"));
        return;
    }
    for (const FeedbackStore::Row& row : rows) {
        // Parsed without exceptions: a stored text that isn't JSON is sent as a plain string
        // instead of spoiling the page.
        nlohmann::ordered_json record = nlohmann::ordered_json::parse(row.record, nullptr, false);
        records.push_back({{"id", row.id},
                           {"key", row.key ? nlohmann::ordered_json(*row.key) : nlohmann::ordered_json(nullptr)},
                           {"receivedAt", row.receivedAt},
                           {"record", record.is_discarded() ? nlohmann::ordered_json(row.record) : record}});
    }
    // A full page may have more behind it; the next one starts after its last.
    nlohmann::ordered_json next = rows.size() == limit ? nlohmann::ordered_json(rows.back().id) : nullptr;
    // A last page that happens to be full also names a next one: with 50 records and a limit of
    // 50, the reader asks once more and gets an empty page with a null `next`.
    nlohmann::ordered_json page{{"records", std::move(records)}, {"next", next}};
    request.extraHeaders.emplace_back("Cache-Control", "no-store");
    // Invalid UTF-8 in a row is replaced, since dump would otherwise throw.
    request.Set(200, page.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void FeedbackServer::HandleReady(Request& request) {
    std::string why;
    // Set before the check, so that both answers carry it and no old state is served from a cache.
    request.extraHeaders.emplace_back("Cache-Control", "no-store");
    if (store.Ready(readyWithin, why)) {
        request.Set(200, R"({"status":"ready"})");
        return;
    }
    // The reason may name the database's host: the log has it, not the answer.
    log(NowUtc() + " " + request.id + " not ready: " + why);
    request.extraHeaders.emplace_back("Retry-After", "1");
    request.Set(503, R"({"status":"not ready"})");
}

} // namespace feedback
