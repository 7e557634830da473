#include "service/PostgresPool.h"

#include <libpq-fe.h>

#include <utility>

namespace feedback {

PostgresPool::PostgresPool(std::string connectionUri, std::size_t poolSize)
    : uri(std::move(connectionUri)),
      size(poolSize ? poolSize : 1) {}

PostgresPool::Connection::~Connection() { PQfinish(pg); }

PGconn* PostgresPool::Connect(const std::string& uri, std::string& error) {
    // Defaults first, so that what the URI says wins; the encoding last, as
    // the records are UTF-8 whatever the environment says.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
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

} // namespace feedback
