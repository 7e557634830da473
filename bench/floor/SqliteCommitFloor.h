// The floor of the feedback service on SQLite: what its store commits, with
// nothing in front. Writer threads hand rows to one committer, each waiting
// for the commit that holds its row; the committer takes whatever waits (at
// most `maxBatch`) into one transaction, on a database set up as the store
// sets up its own (write-ahead log, full sync, the same table, insert and
// key lookup). No HTTP, no request decoding, no log line.
#pragma once
#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace benchfeedback {

class SqliteCommitFloor {
public:
    struct Row {
        std::string key;
        std::string receivedAt;
        std::string record;
    };

    // Creates the database at `path`. Throws std::runtime_error on failure.
    SqliteCommitFloor(const std::string& path, std::size_t maxBatch);
    ~SqliteCommitFloor();
    SqliteCommitFloor(const SqliteCommitFloor&) = delete;
    SqliteCommitFloor& operator=(const SqliteCommitFloor&) = delete;

    // One thread per entry of `rows` stores its rows one after another; the
    // seconds from their start to the last commit. Throws on a failed commit.
    double Store(const std::vector<std::vector<Row>>& rows);

    // Rows per transaction over every Store so far.
    double RowsPerCommit() const { return commits ? static_cast<double>(rowsCommitted) / commits : 0.0; }

private:
    struct Handed {
        const Row* row;
        std::binary_semaphore committed{0};
        bool ok = false;
    };

    void Hand(Handed& handed);
    void CommitterLoop();
    void Commit(std::vector<Handed*>& batch);

    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* earlier = nullptr;
    std::size_t maxBatch;

    std::mutex lock;
    std::condition_variable waiting;
    std::deque<Handed*> queue;
    bool stopping = false;
    std::string error;

    // The committer's own.
    std::int64_t commits = 0;
    std::int64_t rowsCommitted = 0;
    std::thread committer;
};

} // namespace benchfeedback
