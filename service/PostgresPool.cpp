#include "service/PostgresPool.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace feedback {
namespace {

// Defaults first, so that what the URI says wins; the encoding last, as the
// records are UTF-8 whatever the environment says.
constexpr const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};

// The settings every connection here needs once it is made; closes it and
// gives null with `error` set when the database cannot take the records.
PGconn* Settle(PGconn* connection, std::string& error) {
    // The server's notices (a table that exists already, ...) are no news
    // to the log.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // A database in another encoding would turn away every record with a
    // character outside it (and the game's have some).
    const char* encoding = PQparameterStatus(connection, "server_encoding");
    if (!encoding || std::string(encoding) != "UTF8") {
        error = std::string("the database's encoding is ") + (encoding ? encoding : "unknown") +
                "; the records need UTF8 (CREATE DATABASE ... ENCODING 'UTF8')";
        PQfinish(connection);
        return nullptr;
    }
    return connection;
}

// Waits until `connection`'s socket can be read (or written), at most until
// `deadline`; false once it is past.
bool Await(PGconn* connection, bool read, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd socket{PQsocket(connection), static_cast<short>(read ? POLLIN : POLLOUT), 0};
        // To the millisecond, rounded up, so the last wait does not spin.
        int ready = ::poll(&socket, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true; // libpq then says what is wrong
    }
}

} // namespace

PostgresPool::PostgresPool(std::string connectionUri, std::size_t poolSize)
    : uri(std::move(connectionUri)),
      size(poolSize ? poolSize : 1) {}

PostgresPool::Connection::~Connection() { PQfinish(pg); }

PGconn* PostgresPool::Connect(const std::string& uri, std::string& error) {
    const char* values[] = {"5", "zavrel-feedback", uri.c_str(), "UTF8", nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    if (!connection) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        error = PQerrorMessage(connection);
        PQfinish(connection);
        return nullptr;
    }
    return Settle(connection, error);
}

PGconn* PostgresPool::Connect(const std::string& uri, std::chrono::steady_clock::time_point deadline,
                              std::string& error) {
    const char* values[] = {"5", "zavrel-feedback", uri.c_str(), "UTF8", nullptr};
    PGconn* connection = PQconnectStartParams(keywords, values, 1);
    if (!connection) {
        error = "out of memory";
        return nullptr;
    }
    // libpq's own loop, with our deadline in place of its time-out.
    for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;) {
        bool failed = state == PGRES_POLLING_FAILED || PQstatus(connection) == CONNECTION_BAD;
        if (failed || !Await(connection, state == PGRES_POLLING_READING, deadline)) {
            error = failed ? PQerrorMessage(connection) : "no answer in time";
            PQfinish(connection);
            return nullptr;
        }
        state = PQconnectPoll(connection);
    }
    return Settle(connection, error);
}

std::unique_ptr<PostgresPool::Connection> PostgresPool::Acquire(std::string& error) {
    {
        std::unique_lock guard(lock);
        returned.wait(guard, [this] { return !idle.empty() || open < size; });
        if (!idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle.back());
            idle.pop_back();
            return connection;
        }
        ++open;
    }
    // Connecting takes a round trip or more: not under the lock.
    PGconn* pg = Connect(uri, error);
    if (!pg) {
        {
            std::lock_guard guard(lock);
            --open;
        }
        returned.notify_one();
        return nullptr;
    }
    return std::make_unique<Connection>(pg);
}

void PostgresPool::Release(std::unique_ptr<Connection> connection) {
    if (!connection) return;
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard guard(lock);
        if (PQstatus(connection->pg) == CONNECTION_OK && PQtransactionStatus(connection->pg) == PQTRANS_IDLE) {
            idle.push_back(std::move(connection));
        } else {
            closing.swap(idle);
            closing.push_back(std::move(connection));
            open -= closing.size();
        }
    }
    // Closed here, outside the lock.
    closing.clear();
    returned.notify_all();
}

PostgresProbe::PostgresProbe(std::string connectionUri) : uri(std::move(connectionUri)) {}

PostgresProbe::~PostgresProbe() { Drop(); }

void PostgresProbe::Drop() {
    // Non-blocking, so closing never waits on a server that does not read.
    PQfinish(pg);
    pg = nullptr;
}

bool PostgresProbe::Check(const std::string& sql, std::chrono::milliseconds within, std::string& why) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    {
        std::unique_lock guard(lock);
        if (!idle.wait_until(guard, deadline, [&] { return !checking; })) {
            why = "no answer in time";
            return false;
        }
        checking = true;
    }
    // The next check may start however this one ends.
    struct Done {
        PostgresProbe& probe;
        ~Done() {
            {
                std::lock_guard guard(probe.lock);
                probe.checking = false;
            }
            probe.idle.notify_one();
        }
    } done{*this};
    // A connection left from an earlier check may have been cut since (a
    // restart, a failover): a new one gets a second try.
    bool reused = pg != nullptr;
    for (;;) {
        if (!pg) {
            pg = PostgresPool::Connect(uri, deadline, why);
            if (!pg) return false;
            PQsetnonblocking(pg, 1);
        }
        Outcome outcome = Run(sql, within, deadline, why);
        if (outcome == Outcome::Answered) return true;
        // Whatever the server still owes on a late answer would come first
        // next time.
        bool lost = outcome == Outcome::Late || PQstatus(pg) != CONNECTION_OK;
        if (lost) Drop();
        if (!lost || !reused || outcome == Outcome::Late || std::chrono::steady_clock::now() >= deadline) return false;
        reused = false;
    }
}

PostgresProbe::Outcome PostgresProbe::Run(const std::string& sql, std::chrono::milliseconds within,
                                          std::chrono::steady_clock::time_point deadline, std::string& why) {
    // The server gives up on its own at the deadline too (a lock it waits
    // for, say), rather than working on for a client that has gone.
    // libpq 15's PQcancel blocks until the server answers, which a hung one
    // never does.
    const std::string text =
        "SET statement_timeout = " + std::to_string(std::max<long long>(1, within.count())) + "; " + sql;
    if (!PQsendQuery(pg, text.c_str())) {
        why = PQerrorMessage(pg);
        return Outcome::Failed;
    }
    for (int flushed; (flushed = PQflush(pg)) != 0;) {
        if (flushed < 0) {
            why = PQerrorMessage(pg);
            return Outcome::Failed;
        }
        if (!Await(pg, false, deadline)) {
            why = "no answer in time";
            return Outcome::Late;
        }
    }
    std::string failure;
    for (;;) {
        while (PQisBusy(pg)) {
            if (!Await(pg, true, deadline)) {
                why = "no answer in time";
                return Outcome::Late;
            }
            if (!PQconsumeInput(pg)) {
                why = PQerrorMessage(pg);
                return Outcome::Failed;
            }
        }
        PGresult* result = PQgetResult(pg);
        if (!result) break;
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.empty())
            failure = PQresultErrorMessage(result);
        PQclear(result);
    }
    if (failure.empty()) return Outcome::Answered;
    why = failure;
    return Outcome::Failed;
}

} // namespace feedback
