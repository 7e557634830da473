/*
 * Keeps records in a SQLite file through two connections, one that writes and one that lists. Add
 * queues a pointer to a Pending on its own stack and sleeps; the writer thread takes a batch,
 * stores it in one transaction, sets the outcomes and then wakes the callers. Once the thread
 * runs, the write connection and its statements are used by it alone, queueLock guards the queue,
 * the stop flag and the last error, and readLock guards the read connection. Shutdown sets the
 * flag, lets the thread drain the queue, joins it and closes the connections last.
 */
#include "service/SqliteFeedbackStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <stdexcept>

namespace feedback {
namespace {

// A prepared statement, finalised with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // The destructor does not run when this throws, and need not: a failed prepare leaves the
        // pointer null.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    operator sqlite3_stmt*() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
};

// The caller owns the result. The store keeps its two in members, which Close finalises.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    return statement;
}

void Exec(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before it is freed and the
        // exception built.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(what + ": " + text);
    }
}

// The text is fetched before its length, so the length counts the UTF-8 bytes just returned,
// embedded zeros included. NULL becomes an empty string; a caller who must tell the two apart
// checks the column type first.
std::string Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// SQLITE_STATIC makes SQLite keep the pointer without a copy, so the string must stay alive and
// unchanged until the statement has been stepped.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// SQLITE_OPEN_NOMUTEX means SQLite does not serialise calls on the connection: two threads must
// not use it at the same time.
sqlite3* OpenDatabase(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still returns a handle, which holds the message and has to be
        // closed, so the text is copied first.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Another process (a backup, an operator's sqlite3) may hold the lock a moment.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

} // namespace

// One waiting Add. The references point at that call's arguments and hold because Add does not
// return before the promise is set.
struct SqliteFeedbackStore::Pending {
    Pending(const std::optional<std::string>& requestKey, const std::string& body, const std::string& receivedTime)
        : key(requestKey),
          record(body),
          receivedAt(receivedTime) {}
    const std::optional<std::string>& key;
    const std::string& record;
    const std::string& receivedAt;
    AddOutcome outcome = AddOutcome::Failed;
    std::promise<void> done;
};

SqliteFeedbackStore::SqliteFeedbackStore(const std::string& databasePath, std::size_t batchLimit)
    : path(databasePath),
      maxBatch(batchLimit ? batchLimit : 1) {
    // The records hold players' e-mail addresses: the file (and so the log
    // files SQLite puts beside it, which take its mode) is the owner's alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The descriptor is closed before SQLite opens the file; closing it later would drop the POSIX
    // locks this process holds on it. A file that already exists keeps its mode.
    if (fd >= 0) ::close(fd);
    else if (errno != EEXIST)
        throw std::runtime_error("cannot create the database " + path + ": " + std::strerror(errno));

    // The destructor does not run for a constructor that throws, so whatever was opened so far is
    // closed here.
    try {
        writer = OpenDatabase(path, SQLITE_OPEN_READWRITE);
        {
            Statement mode(writer, "PRAGMA journal_mode=WAL");
            if (sqlite3_step(mode) != SQLITE_ROW || Text(mode, 0) != "wal")
                throw std::runtime_error("cannot use write-ahead logging for " + path + ": " + sqlite3_errmsg(writer));
        }
        // A commit syncs the log before it returns, so what was answered
        // survives a power cut too.
        Exec(writer, "PRAGMA synchronous=FULL", "cannot set up " + path);
        Exec(writer,
             "CREATE TABLE IF NOT EXISTS feedback ("
             " id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " idempotency_key TEXT UNIQUE,"
             " received_at TEXT NOT NULL,"
             " record TEXT NOT NULL)",
             "cannot set up " + path);
        // UNIQUE lets many rows have a NULL key, so records without a key do not collide with each
        // other.
        insert = Prepare(writer, "INSERT INTO feedback (idempotency_key, received_at, record) VALUES (?1, ?2, ?3)"
                                 " ON CONFLICT (idempotency_key) DO NOTHING");
        earlier = Prepare(writer, "SELECT record FROM feedback WHERE idempotency_key = ?1");
        reader = OpenDatabase(path, SQLITE_OPEN_READONLY);
    } catch (...) {
        Close();
        throw;
    }
    // Started last: the thread uses the connection and statements set up above, and a throw after
    // this point would destroy a running std::thread, which ends the process.
    writerThread = std::thread([this] { WriterLoop(); });
}

SqliteFeedbackStore::~SqliteFeedbackStore() {
    {
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(queueLock);
        stopping = true;
    }
    queueReady.notify_all();
    writerThread.join();
    Close();
}

void SqliteFeedbackStore::Close() {
    // Statements go before their connection, because sqlite3_close refuses while one is left. Null
    // pointers are accepted by these calls, which lets a half-built store be closed too.
    sqlite3_finalize(insert);
    sqlite3_finalize(earlier);
    sqlite3_close(reader);
    sqlite3_close(writer);
    insert = earlier = nullptr;
    reader = writer = nullptr;
}

SqliteFeedbackStore::AddOutcome SqliteFeedbackStore::Add(const std::optional<std::string>& key,
                                                         const std::string& record, const std::string& receivedAt) {
    Pending pending(key, record, receivedAt);
    // Taken before the Pending is queued, since the writer may fulfil the promise at once after
    // that.
    std::future<void> done = pending.done.get_future();
    {
        std::lock_guard lock(queueLock);
        if (stopping) return AddOutcome::Failed;
        queue.push_back(&pending);
    }
    queueReady.notify_one();
    done.wait();
    return pending.outcome;
}

void SqliteFeedbackStore::WriterLoop() {
    // No waiting for company: whatever arrived during the last commit's sync
    // goes into the next one, so a lone client never waits for others.
    for (;;) {
        std::vector<Pending*> batch;
        {
            std::unique_lock lock(queueLock);
            queueReady.wait(lock, [this] { return stopping || !queue.empty(); });
            // An empty queue here means stopping. Records queued before the stop are still stored,
            // batch by batch, before the thread ends.
            if (queue.empty()) return;
            // With a limit of 64, 150 waiting records go as 64, 64 and 22.
            while (!queue.empty() && batch.size() < maxBatch) {
                batch.push_back(queue.front());
                queue.pop_front();
            }
        }
        // Runs without queueLock, so callers can queue the next batch during the sync.
        StoreBatch(batch);
        // The last touch of a Pending: its Add may return and destroy it as soon as the promise is
        // set.
        for (Pending* pending : batch) pending->done.set_value();
    }
}

void SqliteFeedbackStore::StoreBatch(std::vector<Pending*>& batch) {
    try {
        // IMMEDIATE takes the write lock at the start, so a wait for another process happens here
        // and not halfway through the inserts.
        Exec(writer, "BEGIN IMMEDIATE", "cannot begin a transaction");
        InsertAll(batch);
        Exec(writer, "COMMIT", "cannot commit");
    } catch (const std::exception& e) {
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        // InsertAll may already have marked some as stored, but the rollback undid their rows: one
        // failure fails the whole batch.
        for (Pending* pending : batch) pending->outcome = AddOutcome::Failed;
        std::lock_guard lock(queueLock);
        lastError = e.what();
    }
}

void SqliteFeedbackStore::InsertAll(std::vector<Pending*>& batch) {
    for (Pending* pending : batch) {
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (pending->key) BindText(insert, 1, *pending->key);
        else sqlite3_bind_null(insert, 1);
        BindText(insert, 2, pending->receivedAt);
        BindText(insert, 3, pending->record);
        int step = sqlite3_step(insert);
        // Resetting a failed statement reports the same error again, so the message read below
        // still belongs to the step.
        sqlite3_reset(insert);
        if (step != SQLITE_DONE)
            throw std::runtime_error(std::string("cannot store a record: ") + sqlite3_errmsg(writer));
        // One changed row means the insert took place; DO NOTHING leaves the count at zero.
        if (sqlite3_changes(writer) == 1) {
            pending->outcome = AddOutcome::Stored;
            continue;
        }
        // Only a key already taken makes the insert do nothing; it may have
        // been taken earlier in this very batch.
        sqlite3_reset(earlier);
        BindText(earlier, 1, *pending->key);
        step = sqlite3_step(earlier);
        std::string stored = step == SQLITE_ROW ? Text(earlier, 0) : std::string();
        sqlite3_reset(earlier);
        if (step != SQLITE_ROW)
            throw std::runtime_error(std::string("cannot read a stored record: ") + sqlite3_errmsg(writer));
        // A repeated key with the same record is a retry and counts as stored; with another record
        // it is a conflict. The receipt time is not compared, as a retry arrives later.
        pending->outcome = stored == pending->record ? AddOutcome::AlreadyStored : AddOutcome::KeyConflict;
    }
}

std::vector<SqliteFeedbackStore::Row> SqliteFeedbackStore::List() {
    // Held for the whole walk, because the read connection has no mutex of its own. Write-ahead
    // logging lets the writer commit meanwhile; this query keeps the snapshot it began with.
    std::lock_guard lock(readLock);
    std::vector<Row> rows;
    Statement select(reader, "SELECT id, idempotency_key, received_at, record FROM feedback ORDER BY id");
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        Row row;
        row.id = sqlite3_column_int64(select, 0);
        // Keeps a record without a key apart from one whose key is empty text.
        if (sqlite3_column_type(select, 1) != SQLITE_NULL) row.key = Text(select, 1);
        row.receivedAt = Text(select, 2);
        row.record = Text(select, 3);
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE)
        throw std::runtime_error(std::string("cannot list the records: ") + sqlite3_errmsg(reader));
    return rows;
}

// Returns a copy made under the lock. A later batch that succeeds does not clear the text.
std::string SqliteFeedbackStore::LastError() const {
    std::lock_guard lock(queueLock);
    return lastError;
}

} // namespace feedback
