#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace feedback {

// The stored feedback records, in SQLite.
//
// Records arrive from many connections at once; one writer thread takes
// whatever is waiting and stores it in one transaction (group commit), so
// one sync of the write-ahead log covers them all. Each record is whole or
// absent after a crash, with its key in the same row. Add returns only once
// the transaction holding its record has committed with a full sync: an
// answered request survives a kill of the process and a power cut.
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

    // Opens the database, creating it (readable by its owner only) and its
    // table when missing. Throws std::runtime_error saying what failed.
    // `maxBatch` caps how many records one transaction holds.
    explicit FeedbackStore(const std::string& path, std::size_t maxBatch = 64);
    ~FeedbackStore();
    FeedbackStore(const FeedbackStore&) = delete;
    FeedbackStore& operator=(const FeedbackStore&) = delete;

    // Safe from any thread; blocks until the record is durable or failed.
    AddOutcome Add(const std::optional<std::string>& key, const std::string& record, const std::string& receivedAt);

    // Every record, oldest first. Throws std::runtime_error on a read failure.
    std::vector<Row> List();

    // The last storage error, for the log.
    std::string LastError() const;

private:
    struct Pending;

    void WriterLoop();
    void StoreBatch(std::vector<Pending*>& batch);
    void InsertAll(std::vector<Pending*>& batch);
    void Close();

    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    // On the writer connection, used by the writer thread only.
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* earlier = nullptr;
    std::size_t maxBatch;

    mutable std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<Pending*> queue;
    bool stopping = false;
    std::string lastError;

    std::mutex readLock;
    std::thread writerThread;
};

} // namespace feedback
