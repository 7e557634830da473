#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    // Opens the database, creating it (readable by its owner only) and its
    // table when missing. Throws std::runtime_error saying what failed.
    // `maxBatch` caps how many records one transaction holds.
    explicit SqliteFeedbackStore(const std::string& path, std::size_t maxBatch = 64);
    ~SqliteFeedbackStore() override;

    AddOutcome Add(const std::optional<std::string>& key, const std::string& record,
                   const std::string& receivedAt) override;
    std::vector<Row> List() override;
    std::string LastError() const override;
    // The file's path.
    std::string Describe() const override { return path; }

private:
    struct Pending;

    void WriterLoop();
    void StoreBatch(std::vector<Pending*>& batch);
    void InsertAll(std::vector<Pending*>& batch);
    void Close();

    std::string path;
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
