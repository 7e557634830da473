#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/BatchQueue.h"
#include "service/FeedbackStore.h"
#include "service/PostgresPool.h"

namespace feedback {

// The stored feedback records in a PostgreSQL database, which several
// instances of the service may share.
//
// As with SQLite, records arriving together are stored together: each of
// the pool's writers takes whatever is waiting and inserts it with one
// statement, its own transaction, and each request is answered only once
// that has committed. The idempotency key is a unique constraint, so the
// same request sent to two instances is stored once. A connection lost on
// the way is made again and the batch sent again (a key already stored then
// is found, not stored twice), a bounded number of times; past that the
// request fails, and the client, told to come back, sends it again.
class PostgresFeedbackStore final : public FeedbackStore {
public:
    // The version of the schema this program writes; a database at a later
    // one is left alone.
    static constexpr int schemaVersion = 1;

    // Connects (the password from the URI, PGPASSWORD or the password file,
    // as libpq has it), creates or updates the schema, and starts one writer
    // per connection of the pool. Throws std::runtime_error saying what
    // failed, without the password.
    explicit PostgresFeedbackStore(const std::string& uri, std::size_t poolSize = 4, std::size_t maxBatch = 64);
    ~PostgresFeedbackStore() override;

    AddOutcome Add(const std::optional<std::string>& key, const std::string& record,
                   const std::string& receivedAt) override;
    void AddThen(const std::optional<std::string>& key, const std::string& record, const std::string& receivedAt,
                 std::function<void(AddOutcome)> then) override;
    // On a connection of the pool: a page is one short query, so the
    // writers wait little for it, and the pool's bound holds.
    using FeedbackStore::List;
    std::vector<Row> List(std::int64_t after, std::size_t limit) override;
    // On a connection of its own beside the pool's (made on the first
    // check), so a check never waits for the writers.
    bool Ready(std::chrono::milliseconds within, std::string& why) override;
    std::string LastError() const override;
    // postgresql://USER@HOST:PORT/DB, as connected.
    std::string Describe() const override { return description; }

    // `uri` with its password, in the user part or as a parameter, as ***.
    static std::string MaskPassword(const std::string& uri);

private:
    struct Pending;

    void Migrate(PGconn* connection);
    void StoreBatch(std::vector<Pending*>& batch);
    void Insert(PostgresPool::Connection& connection, std::vector<Pending*>& sent);
    // `text` with the passwords this store knows of as ***.
    std::string Scrub(std::string text) const;
    void SetLastError(const std::string& error);

    std::vector<std::string> secrets;
    std::string description;
    std::size_t maxBatch;
    PostgresPool pool;
    PostgresProbe probe;

    BatchQueue<Pending> queue;
    mutable std::mutex errorLock;
    std::string lastError;

    std::vector<std::thread> writers;
};

} // namespace feedback
