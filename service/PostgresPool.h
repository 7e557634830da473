#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

typedef struct pg_conn PGconn;

namespace feedback {

// At most `size` connections to one PostgreSQL database, made when first
// needed and lent to one holder at a time.
class PostgresPool {
public:
    PostgresPool(std::string uri, std::size_t size);
    PostgresPool(const PostgresPool&) = delete;
    PostgresPool& operator=(const PostgresPool&) = delete;

    // One connection, closed with the object.
    struct Connection {
        explicit Connection(PGconn* opened) : pg(opened) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        PGconn* pg;
        // The statements prepared on it, by name.
        std::unordered_set<std::string> prepared;
    };

    // An idle connection, or a new one while fewer than `size` are open;
    // otherwise waits for one to come back. Null with `error` set when a new
    // connection could not be made.
    std::unique_ptr<Connection> Acquire(std::string& error);

    // Takes a connection back. A broken one is closed, and so is every idle
    // one: what broke one (a restarted server, a failover, a cut network)
    // has most likely broken them all, and a retry should not meet them.
    void Release(std::unique_ptr<Connection> connection);

    std::size_t Size() const { return size; }

    // A connection with the settings every connection here has (UTF-8, an
    // application name, a connect time-out unless the URI sets its own), to
    // a database whose encoding is UTF-8. Null with `error` set otherwise.
    static PGconn* Connect(const std::string& uri, std::string& error);
    // The same, given up at `deadline` (the URI's connect_timeout aside).
    static PGconn* Connect(const std::string& uri, std::chrono::steady_clock::time_point deadline, std::string& error);

private:
    std::string uri;
    std::size_t size;
    std::mutex lock;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Connection>> idle;
    // Lent, idle and being made.
    std::size_t open = 0;
};

// Whether the database answers, on a connection of its own: a probe never
// waits for the pool's writers, and a deadline bounds every step, so a
// server that hangs or a network that drops everything gives an answer in
// time. The connection is made on the first check and again after one that
// failed it.
class PostgresProbe {
public:
    explicit PostgresProbe(std::string uri);
    ~PostgresProbe();
    PostgresProbe(const PostgresProbe&) = delete;
    PostgresProbe& operator=(const PostgresProbe&) = delete;

    // Runs `sql` (which must succeed) and waits at most `within` in all;
    // false with `why` set (libpq's words) otherwise. Safe from any thread.
    bool Check(const std::string& sql, std::chrono::milliseconds within, std::string& why);

private:
    enum class Outcome { Answered, Failed, Late };
    Outcome Run(const std::string& sql, std::chrono::milliseconds within,
                std::chrono::steady_clock::time_point deadline, std::string& why);
    void Drop();

    std::string uri;
    // One check at a time; the next waits for it up to its own deadline. A
    // flag under a plain mutex: a timed_mutex waits on the steady clock with
    // pthread_mutex_clocklock, which ThreadSanitizer does not see, so it
    // would take every check for a race.
    std::mutex lock;
    std::condition_variable idle;
    bool checking = false;
    PGconn* pg = nullptr;
};

} // namespace feedback
