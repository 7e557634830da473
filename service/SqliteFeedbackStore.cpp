/*
 * Keeps feedback records in one SQLite file through three connections: one writes, one lists, one
 * checks health. Added records go through a queue to the writer thread, which stores a batch in
 * one transaction; listings run on the caller's thread under a lock; checks run on a thread of
 * their own, so that a caller can leave at its deadline while SQLite is stuck. The connections
 * carry no lock of SQLite's, so each must be used by one thread at a time. Construction migrates
 * the schema before it prepares statements and starts the threads, and destruction joins both
 * threads before it closes anything.
 */
#include "service/SqliteFeedbackStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace feedback {
namespace {

// A prepared statement, finalised with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // When this throws, the destructor does not run; nothing leaks, since SQLite leaves the
        // statement null on failure.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    operator sqlite3_stmt*() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
};

// For the statements kept as members, which outlive any scope: Close finalises them, not a
// Statement.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    return statement;
}

void Exec(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the buffer is freed: the message of sqlite3_exec belongs to the caller,
        // and it may be null.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(what + ": " + text);
    }
}

std::string Text(sqlite3_stmt* statement, int column) {
    // The text is fetched before its length, as the fetch may convert the value and change its
    // size. A NULL column comes out as an empty string, so a caller that must tell them apart
    // checks the column's type first.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy: the string has to stay alive
    // and unchanged until the statement has run or the parameter is bound anew.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

sqlite3* OpenDatabase(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and has to be
        // closed; the text is copied out first.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Another process (a backup, an operator's sqlite3) may hold the lock a moment.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The schema, one step per version: step i takes version i to i + 1.
constexpr const char* migrations[SqliteFeedbackStore::schemaVersion] = {
    // The table as the first program made it, which kept no version: a file
    // of that program's is at version 0 with this table, and keeps its rows.
    "CREATE TABLE IF NOT EXISTS feedback ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " idempotency_key TEXT UNIQUE,"
    " received_at TEXT NOT NULL,"
    " record TEXT NOT NULL)",
};

int UserVersion(sqlite3* db, const std::string& path) {
    Statement version(db, "PRAGMA user_version");
    if (sqlite3_step(version) != SQLITE_ROW)
        throw std::runtime_error("cannot read the schema version of " + path + ": " + sqlite3_errmsg(db));
    return sqlite3_column_int(version, 0);
}

std::string TooNew(const std::string& path, int version) {
    return "cannot open the database " + path + ": its schema is at version " + std::to_string(version) +
           ", and this program knows versions up to " + std::to_string(SqliteFeedbackStore::schemaVersion);
}

} // namespace

// One record on its way through the queue. It refers to the strings of whoever made it, so they
// have to outlive its batch. The outcome starts as Failed, so a record that was not reached does
// not pass for stored.
struct SqliteFeedbackStore::Pending {
    Pending(const std::optional<std::string>& requestKey, const std::string& body, const std::string& receivedTime)
        : key(requestKey),
          record(body),
          receivedAt(receivedTime) {}
    const std::optional<std::string>& key;
    const std::string& record;
    const std::string& receivedAt;
    AddOutcome outcome = AddOutcome::Failed;
};

SqliteFeedbackStore::SqliteFeedbackStore(const std::string& databasePath, std::size_t batchLimit)
    : path(databasePath),
      queue(batchLimit) {
    // The records hold players' e-mail addresses: the file (and so the log
    // files SQLite puts beside it, which take its mode) is the owner's alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The descriptor served only to create the file, as SQLite takes an empty file for a new
    // database. It is closed before SQLite opens the file, because closing any descriptor of a
    // file drops the process's POSIX locks on it. An existing file keeps its mode.
    if (fd >= 0) ::close(fd);
    else if (errno != EEXIST)
        throw std::runtime_error("cannot create the database " + path + ": " + std::strerror(errno));

    // The destructor does not run for a constructor that throws, so whatever was opened is closed
    // here. The threads start after this block, so there is nothing to join.
    try {
        writer = OpenDatabase(path, SQLITE_OPEN_READWRITE);
        struct stat opened {};
        if (::stat(path.c_str(), &opened) != 0)
            throw std::runtime_error("cannot open the database " + path + ": " + std::strerror(errno));
        // Remembered for Probe, which compares them with what the path names later.
        device = opened.st_dev;
        inode = opened.st_ino;
        // Before the statements are prepared, since preparing fails while the table is missing.
        Migrate();
        // A record without a key goes in as NULL, and UNIQUE takes NULLs as distinct, so such
        // records do not conflict with each other.
        insert = Prepare(writer, "INSERT INTO feedback (idempotency_key, received_at, record) VALUES (?1, ?2, ?3)"
                                 " ON CONFLICT (idempotency_key) DO NOTHING");
        earlier = Prepare(writer, "SELECT record FROM feedback WHERE idempotency_key = ?1");
        reader = OpenDatabase(path, SQLITE_OPEN_READONLY);
        prober = OpenDatabase(path, SQLITE_OPEN_READONLY);
    } catch (...) {
        Close();
        throw;
    }
    // Started last, when the connections and statements they use are in place.
    writerThread = std::thread([this] { queue.Serve([this](std::vector<Pending*>& batch) { StoreBatch(batch); }); });
    probeThread = std::thread([this] { ProbeLoop(); });
}

SqliteFeedbackStore::~SqliteFeedbackStore() {
    queue.Stop();
    {
        // Set under the lock, so that the probe thread cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(probeLock);
        probeStopping = true;
    }
    probeChanged.notify_all();
    writerThread.join();
    probeThread.join();
    Close();
}

void SqliteFeedbackStore::Close() {
    // Statements go before their connection, which sqlite3_close would otherwise refuse to close.
    // The writer goes last, because a read-only connection cannot do the final checkpoint of the
    // log. Null pointers do nothing here, so a half-finished constructor may call this too.
    sqlite3_finalize(insert);
    sqlite3_finalize(earlier);
    sqlite3_close(prober);
    sqlite3_close(reader);
    sqlite3_close(writer);
    insert = earlier = nullptr;
    prober = reader = writer = nullptr;
}

void SqliteFeedbackStore::Migrate() {
    // Before anything writes (write-ahead logging alone changes the file's
    // header): a file of a later program's is left as it is.
    if (int version = UserVersion(writer, path); version > schemaVersion)
        throw std::runtime_error(TooNew(path, version));
    {
        Statement mode(writer, "PRAGMA journal_mode=WAL");
        if (sqlite3_step(mode) != SQLITE_ROW || Text(mode, 0) != "wal")
            throw std::runtime_error("cannot use write-ahead logging for " + path + ": " + sqlite3_errmsg(writer));
    }
    // A commit syncs the log before it returns, so what was answered
    // survives a power cut too.
    Exec(writer, "PRAGMA synchronous=FULL", "cannot set up " + path);

    // Under the write lock, so a second program opening the file at the
    // same time waits, then finds the schema done.
    Exec(writer, "BEGIN IMMEDIATE", "cannot set up " + path);
    try {
        // Read again, because another program may have migrated the file between the first look
        // and the lock. The number becomes an index into the migrations, hence the lower bound as
        // well.
        int version = UserVersion(writer, path);
        if (version > schemaVersion || version < 0) throw std::runtime_error(TooNew(path, version));
        // A file at version 0 starts with migrations[0]; one already at schemaVersion runs no
        // step.
        for (int step = version; step < schemaVersion; ++step)
            Exec(writer, migrations[step],
                 "cannot update the schema of " + path + " to version " + std::to_string(step + 1));
        if (version != schemaVersion)
            Exec(writer, ("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str(),
                 "cannot record the schema version of " + path);
        // The columns this program uses, whatever made the table.
        try {
            // Preparing is enough to resolve the column names, so the query is not run. It catches
            // a table called feedback with other columns, which CREATE TABLE IF NOT EXISTS passes
            // over.
            Statement columns(writer, "SELECT id, idempotency_key, received_at, record FROM feedback LIMIT 0");
        } catch (const std::exception& e) {
            throw std::runtime_error("the feedback table of " + path + " is not one this program made: " + e.what());
        }
        Exec(writer, "COMMIT", "cannot commit the schema of " + path);
    } catch (...) {
        // The result is ignored: SQLite may have rolled back by itself, and the first error is the
        // one to report.
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteFeedbackStore::AddOutcome SqliteFeedbackStore::Add(const std::optional<std::string>& key,
                                                         const std::string& record, const std::string& receivedAt) {
    // No SQL runs on this path itself: the writer connection is left to the writer thread, where
    // StoreBatch sets the outcome.
    return RunAdd(queue, key, record, receivedAt, AddOutcome::Failed);
}

void SqliteFeedbackStore::AddThen(const std::optional<std::string>& key, const std::string& record,
                                  const std::string& receivedAt, std::function<void(AddOutcome)> then) {
    PostAdd(queue, key, record, receivedAt, std::move(then), AddOutcome::Failed);
}

// One transaction for the batch means one sync of the log for all its records. The price is that
// they stand or fall together: an error in one undoes the others.
void SqliteFeedbackStore::StoreBatch(std::vector<Pending*>& batch) {
    try {
        // IMMEDIATE takes the write lock at once, so any wait for another process (up to the busy
        // timeout) comes before the first insert.
        Exec(writer, "BEGIN IMMEDIATE", "cannot begin a transaction");
        InsertAll(batch);
        Exec(writer, "COMMIT", "cannot commit");
    } catch (const std::exception& e) {
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        // Overwrites outcomes too: InsertAll may have marked records Stored that the rollback has
        // just taken out.
        for (Pending* pending : batch) pending->outcome = AddOutcome::Failed;
        std::lock_guard lock(errorLock);
        lastError = e.what();
    }
}
void SqliteFeedbackStore::InsertAll(std::vector<Pending*>& batch) {
    for (Pending* pending : batch) {
        sqlite3_reset(insert);
        // Drops the pointers bound for the record before, whose strings may be gone by now.
        sqlite3_clear_bindings(insert);
        if (pending->key) BindText(insert, 1, *pending->key);
        else sqlite3_bind_null(insert, 1);
        BindText(insert, 2, pending->receivedAt);
        BindText(insert, 3, pending->record);
        int step = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (step != SQLITE_DONE)
            throw std::runtime_error(std::string("cannot store a record: ") + sqlite3_errmsg(writer));
        // 1 when the row went in, 0 when ON CONFLICT skipped it.
        if (sqlite3_changes(writer) == 1) {
            pending->outcome = AddOutcome::Stored;
            continue;
        }
        // Only a key already taken makes the insert do nothing; it may have
        // been taken earlier in this very batch.
        sqlite3_reset(earlier);
        // The key is present here, since a NULL one cannot conflict.
        BindText(earlier, 1, *pending->key);
        step = sqlite3_step(earlier);
        // Copied before the reset, which ends the life of the column's text.
        std::string stored = step == SQLITE_ROW ? Text(earlier, 0) : std::string();
        sqlite3_reset(earlier);
        if (step != SQLITE_ROW)
            throw std::runtime_error(std::string("cannot read a stored record: ") + sqlite3_errmsg(writer));
        // Say key "k" comes with record A: Stored. A again under "k" is AlreadyStored, B under "k"
        // is KeyConflict, and A stays. The comparison is byte for byte, so the same JSON with
        // other spacing is a conflict.
        pending->outcome = stored == pending->record ? AddOutcome::AlreadyStored : AddOutcome::KeyConflict;
    }
}

// Pages by id: List(0, 2) on ids 1, 2, 3 gives 1 and 2, and List(2, 2) goes on with 3. An id
// rather than an offset keeps a page in place while records are added.
std::vector<SqliteFeedbackStore::Row> SqliteFeedbackStore::List(std::int64_t after, std::size_t limit) {
    // The lock is taken before the statement is made, so the statement is finalised before another
    // thread gets the reader.
    std::lock_guard lock(readLock);
    std::vector<Row> rows;
    // On the reader: with the write-ahead log, a read neither waits for the
    // writer nor holds it up. The id is the rowid, so this is a range of the
    // table's own b-tree.
    Statement select(reader, "SELECT id, idempotency_key, received_at, record FROM feedback"
                             " WHERE id > ?1 ORDER BY id LIMIT ?2");
    sqlite3_bind_int64(select, 1, after);
    // SQLite takes a negative LIMIT as no limit, which a huge size_t would become in the cast;
    // hence the cap.
    sqlite3_bind_int64(
        select, 2, static_cast<sqlite3_int64>(std::min<std::size_t>(limit, std::numeric_limits<sqlite3_int64>::max())));
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        Row row;
        row.id = sqlite3_column_int64(select, 0);
        // A missing key stays absent instead of turning into an empty one.
        if (sqlite3_column_type(select, 1) != SQLITE_NULL) row.key = Text(select, 1);
        row.receivedAt = Text(select, 2);
        row.record = Text(select, 3);
        rows.push_back(std::move(row));
    }
    // An error halfway throws, so a partial list is not mistaken for the end of the records.
    if (step != SQLITE_DONE)
        throw std::runtime_error(std::string("cannot list the records: ") + sqlite3_errmsg(reader));
    return rows;
}

// Hands one check to the probe thread and waits for it, both waits sharing one deadline. A caller
// that gives up leaves the check running, and the next caller first waits for that one to finish.
bool SqliteFeedbackStore::Ready(std::chrono::milliseconds within, std::string& why) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    const std::string late = path + " did not answer within " + std::to_string(within.count()) + " ms";
    std::unique_lock lock(probeLock);
    // A check left behind by an earlier caller's deadline may still be stuck.
    if (!probeChanged.wait_until(lock, deadline, [this] { return probesDone == probesAsked; })) {
        why = late;
        return false;
    }
    const std::uint64_t mine = ++probesAsked;
    probeDeadline = deadline;
    probeChanged.notify_all();
    // With both counters at 4 this check is number 5. Another caller may ask for and get number 6
    // before this thread wakes, hence >= and not ==; the answer read is then the newer one.
    if (!probeChanged.wait_until(lock, deadline, [&] { return probesDone >= mine; })) {
        why = late;
        return false;
    }
    if (!probeReady) why = probeWhy;
    return probeReady;
}

void SqliteFeedbackStore::ProbeLoop() {
    std::unique_lock lock(probeLock);
    for (;;) {
        probeChanged.wait(lock, [this] { return probeStopping || probesAsked != probesDone; });
        if (probeStopping) return;
        // Both are copied under the lock, which is dropped while SQLite works so that waiting
        // callers can run into their deadlines. Ready raises the counter only when no check is
        // outstanding, so `asked` is still the latest when it is stored as done.
        const std::uint64_t asked = probesAsked;
        const auto deadline = probeDeadline;
        lock.unlock();
        std::string why;
        bool ready = Probe(deadline, why);
        lock.lock();
        probeReady = ready;
        probeWhy = std::move(why);
        probesDone = asked;
        probeChanged.notify_all();
    }
}

bool SqliteFeedbackStore::Probe(std::chrono::steady_clock::time_point deadline, std::string& why) {
    struct stat now {};
    // An open connection goes on reading a file that was deleted or swapped, so SQL alone would
    // not notice; the path has to lead to the same device and inode as at the start.
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != device || now.st_ino != inode) {
        why = path + " was removed or replaced since the service opened it";
        return false;
    }
    // Bounded by the deadline whether SQLite waits for a lock or works.
    using Clock = std::chrono::steady_clock;
    auto until = deadline;
    // Called about every 100 steps of SQLite's virtual machine; a nonzero answer interrupts the
    // query.
    sqlite3_progress_handler(
        prober, 100, [](void* end) { return Clock::now() >= *static_cast<Clock::time_point*>(end) ? 1 : 0; }, &until);
    // Takes the place of the busy timeout from OpenDatabase, as a connection has one busy handler.
    // Returning 0 gives up on the lock, 1 tries again after the short sleep.
    sqlite3_busy_handler(
        prober,
        [](void* end, int) {
            if (Clock::now() >= *static_cast<Clock::time_point*>(end)) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        },
        &until);
    int step = SQLITE_ERROR;
    std::string error;
    try {
        // Reads the table's b-tree, so a file that has gone bad says so.
        Statement check(prober, "SELECT max(id) FROM feedback");
        // An aggregate gives a row even for an empty table, so SQLITE_ROW means the read worked
        // whether or not there are records.
        step = sqlite3_step(check);
        if (step != SQLITE_ROW) error = sqlite3_errmsg(prober);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Both handlers hold the address of the local `until`, so they have to be taken off before
    // this returns.
    sqlite3_progress_handler(prober, 0, nullptr, nullptr);
    sqlite3_busy_handler(prober, nullptr, nullptr);
    if (step == SQLITE_ROW) return true;
    why = "cannot read " + path + ": " + error;
    return false;
}

// StoreBatch sets the text when a batch fails and does not clear it when a later one succeeds, so
// it tells of the last failure, not of the present state.
std::string SqliteFeedbackStore::LastError() const {
    std::lock_guard lock(errorLock);
    return lastError;
}

} // namespace feedback
