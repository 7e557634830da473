#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "service/BearerToken.h"
#include "service/ServiceOptions.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace feedback {

class FeedbackStore;

// The HTTP side of zavrel-feedback: POST /api/feedback stores a record,
// GET /api/feedback lists them for the operators.
class FeedbackServer {
public:
    // Takes one finished log line, without its line break.
    using LogSink = std::function<void(const std::string& line)>;

    FeedbackServer(const ServiceOptions& options, FeedbackStore& store, BearerToken token, LogSink log);
    ~FeedbackServer();
    FeedbackServer(const FeedbackServer&) = delete;
    FeedbackServer& operator=(const FeedbackServer&) = delete;

    // Loads the certificate (with --cert) and binds the port. False with a
    // message when either fails; nothing then falls back to plain http.
    bool Bind(std::string& error);
    // The port bound, once Bind succeeded.
    int Port() const { return port; }
    // "http://127.0.0.1:8080".
    std::string Address() const;

    // Serves until Stop; false when the server could not run.
    bool Run();
    // Safe from any thread.
    void Stop();

    // What every server here shares, the benchmark's floor too: socket
    // options, time-outs, the body limit, error bodies and the request log.
    static void ConfigureTransport(httplib::Server& server, std::size_t maxBody, LogSink log);

    // The library listens with room for 5 waiting connections; a burst of
    // new clients past that loses handshakes and stalls a second. Call after
    // binding.
    static void WidenListenQueue(httplib::Server& server);

    // The answer to a successful post, for servers that stand in for this one.
    static const char* StoredBody();

    // The request body, read as it arrives. The library's own reading caps
    // form bodies at 8 KiB whatever the limit; this way only the limit set
    // counts. False when it is over the limit or cut short (the status is
    // set then).
    static bool ReadBody(const httplib::ContentReader& reader, httplib::Response& res, std::string& body);

private:
    void HandlePost(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void HandleList(const httplib::Request& req, httplib::Response& res);

    ServiceOptions options;
    FeedbackStore& store;
    BearerToken token;
    LogSink log;
    std::unique_ptr<httplib::Server> server;
    int port = -1;
};

} // namespace feedback
