#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace feedback {

// Where the feedback records are kept: a SQLite file on this machine, or a
// PostgreSQL database that several instances of the service share.
//
// Add answers only once the record is durable (or known not to be), so what
// the service answered 200 is never lost; the idempotency key is unique in
// the store, so a request repeated, to this instance or another, is stored
// once.
class FeedbackStore {
public:
    enum class AddOutcome {
        Stored,
        // The key was used before for the same record: nothing new stored.
        AlreadyStored,
        // The key was used before for another record.
        KeyConflict,
        Failed,
    };

    struct Row {
        std::int64_t id = 0;
        std::optional<std::string> key;
        std::string receivedAt;
        std::string record;
    };

    virtual ~FeedbackStore() = default;

    // Safe from any thread; blocks until the record is durable or failed.
    // `receivedAt` is UTC to the millisecond: 2026-03-02T09:00:00.123Z.
    virtual AddOutcome Add(const std::optional<std::string>& key, const std::string& record,
                           const std::string& receivedAt) = 0;

    // Add without waiting: `then` gets the outcome, on a thread of the
    // store's, once the record is durable or failed. It must not block.
    // The store keeps its own copies of the arguments.
    virtual void AddThen(const std::optional<std::string>& key, const std::string& record,
                         const std::string& receivedAt, std::function<void(AddOutcome)> then) {
        then(Add(key, record, receivedAt));
    }

    // Records with an id above `after`, oldest first, at most `limit` of them.
    // Throws std::runtime_error on a read failure.
    virtual std::vector<Row> List(std::int64_t after, std::size_t limit) = 0;

    // Every record, oldest first, read a page at a time. Throws
    // std::runtime_error on a read failure.
    std::vector<Row> List();

    // Whether the store answers a trivial query now. Returns within about
    // `within` (plus a little) even when the database hangs or cannot be
    // reached; false with `why` set (no password in it) otherwise.
    virtual bool Ready(std::chrono::milliseconds within, std::string& why) = 0;

    // The last storage error, for the log.
    virtual std::string LastError() const = 0;

    // The database as the log names it; never with a password.
    virtual std::string Describe() const = 0;

    // A postgresql:// or postgres:// URI names a PostgreSQL database;
    // anything else is a SQLite file.
    static bool IsPostgresUri(const std::string& db);

    // The store for `db`, opened (and its schema set up). `poolSize` bounds
    // the connections to a PostgreSQL database. Throws std::runtime_error
    // saying what failed, without a password.
    static std::unique_ptr<FeedbackStore> Open(const std::string& db, std::size_t poolSize);

protected:
    FeedbackStore() = default;
    FeedbackStore(const FeedbackStore&) = delete;
    FeedbackStore& operator=(const FeedbackStore&) = delete;
};

} // namespace feedback
