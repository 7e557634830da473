#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/BatchQueue.h"
#include "service/FeedbackStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace feedback {

// The stored feedback records, in a SQLite file: the default, for one
// instance on one machine.
//
// Records arrive from many connections at once; one writer thread takes
// whatever is waiting and stores it in one transaction (group commit), so
// one sync of the write-ahead log covers them all. Each record is whole or
// absent after a crash, with its key in the same row. Add returns only once
// the transaction holding its record has committed with a full sync: an
// answered request survives a kill of the process and a power cut.
class SqliteFeedbackStore final : public FeedbackStore {
public:
    // The version of the schema this program writes (PRAGMA user_version);
    // a file at a later one is left alone.
    static constexpr int schemaVersion = 1;

    // Opens the database, creating it (readable by its owner only) and its
    // table when missing, and brings its schema up to date. Throws
    // std::runtime_error saying what failed. `maxBatch` caps how many
    // records one transaction holds.
    explicit SqliteFeedbackStore(const std::string& path, std::size_t maxBatch = 64);
    ~SqliteFeedbackStore() override;

    AddOutcome Add(const std::optional<std::string>& key, const std::string& record,
                   const std::string& receivedAt) override;
    void AddThen(const std::optional<std::string>& key, const std::string& record, const std::string& receivedAt,
                 std::function<void(AddOutcome)> then) override;
    using FeedbackStore::List;
    std::vector<Row> List(std::int64_t after, std::size_t limit) override;
    // False too when the file was removed or replaced since it was opened:
    // the records would go where no one finds them.
    bool Ready(std::chrono::milliseconds within, std::string& why) override;
    std::string LastError() const override;
    // The file's path.
    std::string Describe() const override { return path; }

private:
    struct Pending;

    void Migrate();
    void StoreBatch(std::vector<Pending*>& batch);
    void InsertAll(std::vector<Pending*>& batch);
    void ProbeLoop();
    bool Probe(std::chrono::steady_clock::time_point deadline, std::string& why);
    void Close();

    std::string path;
    // The file opened, to tell it from another at the same path later.
    dev_t device = 0;
    ino_t inode = 0;
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    // Readiness checks only, on a thread of their own.
    sqlite3* prober = nullptr;
    // On the writer connection, used by the writer thread only.
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* earlier = nullptr;

    BatchQueue<Pending> queue;
    mutable std::mutex errorLock;
    std::string lastError;

    std::mutex readLock;

    // One check at a time, run by the probe thread so that a caller can stop
    // waiting at its deadline whatever SQLite is blocked on.
    std::mutex probeLock;
    std::condition_variable probeChanged;
    std::uint64_t probesAsked = 0;
    std::uint64_t probesDone = 0;
    std::chrono::steady_clock::time_point probeDeadline;
    bool probeReady = false;
    std::string probeWhy;
    bool probeStopping = false;

    std::thread writerThread;
    std::thread probeThread;
};

} // namespace feedback
