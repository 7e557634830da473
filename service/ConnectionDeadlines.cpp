/*
 * Shuts down connections whose request takes too long to arrive. The library's callbacks register
 * a connection, move it between phases and remove it, while one sweeper thread wakes periodically
 * and compares each connection's age with the limit of its phase. `lock` guards the set, the
 * connections in it, the counter and the stop flag.
 */
#include "service/ConnectionDeadlines.h"

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>

namespace feedback {

// The sweeper starts in the initialiser list and uses the lock, the set and the flag at once, so
// it has to stay the last member declared.
ConnectionDeadlines::ConnectionDeadlines(std::chrono::milliseconds head, std::chrono::milliseconds body)
    : headTime(head),
      bodyTime(body),
      sweeper([this] { Sweep(); }) {
    pthread_setname_np(sweeper.native_handle(), "deadlines");
}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    // Joined before the deletes, because the sweeper walks the same set.
    sweeper.join();
    for (Connection* connection : open) delete connection;
}

ConnectionDeadlines::Connection* ConnectionDeadlines::Opened(int fd) {
    auto* connection = new Connection{fd, Phase::AwaitingHead, std::chrono::steady_clock::now()};
    std::lock_guard guard(lock);
    open.insert(connection);
    return connection;
}

void ConnectionDeadlines::Closed(Connection* connection) {
    if (!connection) return;
    {
        std::lock_guard guard(lock);
        open.erase(connection);
    }
    delete connection;
}

void ConnectionDeadlines::Enter(Connection* connection, Phase phase) {
    if (!connection) return;
    std::lock_guard guard(lock);
    connection->phase = phase;
    // The body's time runs on from the head's start: together they bound
    // the whole request.
    if (phase != Phase::ReadingBody) connection->since = std::chrono::steady_clock::now();
}

std::size_t ConnectionDeadlines::Expired() const {
    std::lock_guard guard(lock);
    return expired;
}

void ConnectionDeadlines::Sweep() {
    // A tenth of the shorter time, so a deadline is kept to within 10 %.
    auto period = std::max(std::chrono::milliseconds(10), std::min(headTime, headTime + bodyTime) / 10);
    std::unique_lock guard(lock);
    while (!wake.wait_for(guard, period, [&] { return stopping; })) {
        auto now = std::chrono::steady_clock::now();
        for (Connection* connection : open) {
            std::chrono::milliseconds allowed;
            if (connection->phase == Phase::AwaitingHead) allowed = headTime;
            else if (connection->phase == Phase::ReadingBody) allowed = headTime + bodyTime;
            else continue;
            if (now - connection->since <= allowed || connection->fd < 0) continue;
            // The library sees the end of the stream and closes it itself.
            ::shutdown(connection->fd, SHUT_RDWR);
            // Marks it as dealt with, so later sweeps neither shut it down nor count it again; the
            // entry stays until Closed removes it.
            connection->fd = -1;
            ++expired;
        }
    }
}

} // namespace feedback
