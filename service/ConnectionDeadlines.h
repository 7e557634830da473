#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace feedback {

// Deadlines the HTTP library's idle time-out cannot give: a client that
// sends a byte a second is never idle, yet must not hold a connection for
// ever. A connection has `headTime` from when it starts waiting for a
// request (its start, its TLS handshake included, or the end of the
// request before) to send the whole head, and `bodyTime` from then for the
// body. Past either, its socket is shut down and the library closes it.
class ConnectionDeadlines {
public:
    enum class Phase {
        // Before the head: the handshake, or an idle keep-alive.
        AwaitingHead,
        ReadingBody,
        // Answering: the store's time and the library's write time-out.
        Answering,
    };

    struct Connection {
        int fd = -1;
        Phase phase = Phase::AwaitingHead;
        std::chrono::steady_clock::time_point since;
    };

    ConnectionDeadlines(std::chrono::milliseconds headTime, std::chrono::milliseconds bodyTime);
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // From the library's connection notices. Opened returns what the
    // others take; Closed must come before the socket is closed, so a
    // shutdown never reaches a socket number used again.
    Connection* Opened(int fd);
    void Closed(Connection* connection);
    void Enter(Connection* connection, Phase phase);

    // Connections shut down for being late, since the start.
    std::size_t Expired() const;

private:
    void Sweep();

    std::chrono::milliseconds headTime, bodyTime;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::unordered_set<Connection*> open;
    std::size_t expired = 0;
    bool stopping = false;
    std::thread sweeper;
};

} // namespace feedback
