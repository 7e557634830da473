#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "service/BearerToken.h"
#include "service/ProxyNetworks.h"
#include "service/ServiceOptions.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace feedback {

class ConnectionDeadlines;
class FeedbackStore;
class TlsCredentials;
class WorkerPool;

// The HTTP side of zavrel-feedback: POST /api/feedback stores a record,
// GET /api/feedback lists them for the operators, /healthz and /readyz are
// for whoever runs it. Pages of the origins it was given (--allow-origin)
// may post from a browser: their preflights are answered, and their posts'
// answers carry Access-Control-Allow-Origin; nobody else's.
//
// Connections are served by a few event threads that never wait on a
// client or the store: a slow or idle client costs a socket and a little
// memory, not a thread. What blocks (the store) runs on `workers` threads
// while its connection is suspended.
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

    // Reads the token file and the certificate again; connections go on.
    // What cannot be read is logged and the old one kept.
    void Reload();

    // The most request headers taken; more is 431.
    static constexpr std::size_t maxHeaders = 100;
    // Records one listing page holds unless asked for fewer.
    static constexpr std::size_t defaultPage = 100;
    static constexpr std::size_t longestPage = 1000;

    struct Request;

private:
    friend struct Dispatch;

    void Route(Request& request);
    // Checks a post on the event thread; false when it is answered already.
    bool CheckPost(Request& request);
    void StartPost(Request& request);
    // On the store's thread: the answer, and the next waiting post.
    void PostDone(Request& request, int outcome);
    void HandleList(Request& request);
    void HandleReady(Request& request);
    std::shared_ptr<const BearerToken> Token() const;

    ServiceOptions options;
    FeedbackStore& store;
    ProxyNetworks trusted;
    LogSink log;

    mutable std::mutex tokenLock;
    std::shared_ptr<const BearerToken> token;
    std::unique_ptr<TlsCredentials> tls;

    int listenFd = -1;
    int port = -1;
    MHD_Daemon* daemon = nullptr;
    std::unique_ptr<ConnectionDeadlines> deadlines;
    std::unique_ptr<WorkerPool> workers;
    // Readiness probes have a thread of their own, so a busy store still
    // answers whether it is there.
    std::unique_ptr<WorkerPool> probes;

    // Requests between their head and their end, for a stop to wait on.
    std::atomic<int> live{0};

    // Posts go to the store without a worker: it answers them itself. At
    // most `workers` are with it at once; the rest wait their turn.
    std::mutex postLock;
    std::condition_variable postsIdle;
    std::size_t postsInFlight = 0;
    std::deque<Request*> waitingPosts;
    bool draining = false;

    std::mutex runLock;
    std::condition_variable runChanged;
    bool stopRequested = false;
};

} // namespace feedback
