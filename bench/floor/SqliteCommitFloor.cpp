/*
 * Times durable inserts into SQLite by passing rows from many writer threads to one committing
 * thread. Store starts the writers, and each queues a pointer to a record on its own stack, then
 * sleeps on that record's semaphore until the committer has finished the batch holding it. Once
 * the constructor is done, the committer alone uses the connection and its two statements until
 * the destructor has joined it. The mutex guards the queue, the stop flag and the error text.
 */
#include "floor/SqliteCommitFloor.h"

#include <chrono>
#include <latch>
#include <stdexcept>

namespace benchfeedback {
namespace {

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = std::string(sql) + ": " + (message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
    return statement;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so `text` must stay unchanged until
// the statement has been stepped. Rows qualify because their writer is blocked meanwhile.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

} // namespace

// A limit of 0 becomes 1; with 0 the committer would take empty batches forever and release no
// writer.
SqliteCommitFloor::SqliteCommitFloor(const std::string& path, std::size_t batchLimit)
    : maxBatch(batchLimit ? batchLimit : 1) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        // A failed open can still leave a handle to close, so its message is copied first.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    try {
        // The store's settings and schema: a commit syncs the log in full.
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, "PRAGMA synchronous=FULL");
        // Without IF NOT EXISTS, a file that already has this table makes the constructor throw.
        Exec(db, "CREATE TABLE feedback ("
                 " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " idempotency_key TEXT UNIQUE,"
                 " received_at TEXT NOT NULL,"
                 " record TEXT NOT NULL)");
        insert = Prepare(db, "INSERT INTO feedback (idempotency_key, received_at, record) VALUES (?1, ?2, ?3)"
                             " ON CONFLICT (idempotency_key) DO NOTHING");
        earlier = Prepare(db, "SELECT record FROM feedback WHERE idempotency_key = ?1");
    } catch (...) {
        // The destructor doesn't run for a throwing constructor. Finalizing null does nothing, and
        // statements must go before the connection can close.
        sqlite3_finalize(insert);
        sqlite3_finalize(earlier);
        sqlite3_close(db);
        throw;
    }
    committer = std::thread([this] { CommitterLoop(); });
}

SqliteCommitFloor::~SqliteCommitFloor() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    waiting.notify_all();
    // The loop drains the queue before it ends, so the statements are idle once this returns.
    committer.join();
    sqlite3_finalize(insert);
    sqlite3_finalize(earlier);
    sqlite3_close(db);
}

void SqliteCommitFloor::Hand(Handed& handed) {
    {
        std::lock_guard guard(lock);
        queue.push_back(&handed);
    }
    waiting.notify_one();
    handed.committed.acquire();
}

double SqliteCommitFloor::Store(const std::vector<std::vector<Row>>& rows) {
    std::latch go(1);
    // Not vector<bool>, whose packed bits would make neighbouring writers race.
    std::vector<char> failed(rows.size(), 0);
    std::vector<std::thread> writers;
    for (std::size_t w = 0; w < rows.size(); ++w) {
        writers.emplace_back([&, w] {
            go.wait();
            for (const Row& row : rows[w]) {
                // One row in flight per writer: a lone Store with 8 lists fills batches of at most
                // 8, even if `maxBatch` is 64.
                Handed handed{&row};
                Hand(handed);
                if (!handed.ok) failed[w] = 1;
            }
        });
    }
    // Threads already created wait at the latch, so creating them isn't timed.
    auto start = std::chrono::steady_clock::now();
    go.count_down();
    for (std::thread& writer : writers) writer.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (char f : failed) {
        if (f) {
            std::lock_guard guard(lock);
            throw std::runtime_error("the floor could not commit: " + error);
        }
    }
    return seconds;
}

void SqliteCommitFloor::CommitterLoop() {
    // As the store's writer: no waiting for company, whatever arrived during
    // the last sync goes into the next transaction.
    for (;;) {
        std::vector<Handed*> batch;
        {
            std::unique_lock guard(lock);
            waiting.wait(guard, [this] { return stopping || !queue.empty(); });
            // Woken with nothing queued means stopping.
            if (queue.empty()) return;
            while (!queue.empty() && batch.size() < maxBatch) {
                batch.push_back(queue.front());
                queue.pop_front();
            }
        }
        Commit(batch);
        // Counted before the release, so RowsPerCommit is up to date once Store returns.
        ++commits;
        rowsCommitted += static_cast<std::int64_t>(batch.size());
        for (Handed* handed : batch) handed->committed.release();
    }
}

// All or nothing: `ok` is set only after COMMIT, so one failing row leaves its whole batch marked
// as failed.
void SqliteCommitFloor::Commit(std::vector<Handed*>& batch) {
    try {
        Exec(db, "BEGIN IMMEDIATE");
        for (Handed* handed : batch) {
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            BindText(insert, 1, handed->row->key);
            BindText(insert, 2, handed->row->receivedAt);
            BindText(insert, 3, handed->row->record);
            int step = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (step != SQLITE_DONE) throw std::runtime_error(std::string("insert: ") + sqlite3_errmsg(db));
            // 1 means inserted; a duplicate key changes 0 rows and still succeeds if the lookup
            // finds it.
            if (sqlite3_changes(db) == 1) continue;
            // A key taken already is looked up, as the store does.
            sqlite3_reset(earlier);
            BindText(earlier, 1, handed->row->key);
            step = sqlite3_step(earlier);
            sqlite3_reset(earlier);
            if (step != SQLITE_ROW) throw std::runtime_error(std::string("lookup: ") + sqlite3_errmsg(db));
        }
        Exec(db, "COMMIT");
        for (Handed* handed : batch) handed->ok = true;
    } catch (const std::exception& e) {
        // The result is ignored, since a failed BEGIN leaves nothing to roll back.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::lock_guard guard(lock);
        error = e.what();
    }
}

} // namespace benchfeedback
