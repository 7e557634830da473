#include "service/PostgresFeedbackStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace feedback {
namespace {

// Tries per batch or listing, and the pause before each try after the first.
constexpr int attempts = 3;
// Indexed by attempt - 1, so a call that uses all three tries sleeps 100 + 400 = 500 ms in
// between. Raising `attempts` makes room for more pauses, but they are zero until values are added
// here.
constexpr std::chrono::milliseconds retryPauses[attempts - 1] = {std::chrono::milliseconds(100),
                                                                 std::chrono::milliseconds(400)};

// Taken by whichever instance sets up the schema, for that transaction: a
// second one starting at the same time waits, then finds it done.
constexpr const char* migrationLock = "SELECT pg_advisory_xact_lock(7370315645919372338)";

// The schema, one step per version: step i takes version i to i + 1.
constexpr const char* migrations[PostgresFeedbackStore::schemaVersion] = {
    "CREATE TABLE feedback ("
    " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " idempotency_key text UNIQUE,"
    " received_at timestamptz NOT NULL,"
    " record text NOT NULL)",
};

// Converting to UTC first makes the text independent of the session's time zone. MS gives three
// digits, so a stored time reads back in the form Add takes, such as 2026-03-02T09:00:00.123Z.
constexpr const char* receivedAtText = "to_char(received_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";

// A failed statement; `transient` when trying again may succeed (the
// connection was lost, or the server chose this transaction to abort).
struct StoreError : std::runtime_error {
    StoreError(const std::string& what, bool isTransient) : std::runtime_error(what), transient(isTransient) {}
    // Read by StoreBatch and List to choose between another try and giving up.
    bool transient;
};

// libpq's messages end in a line break and may hold several lines; the log
// takes one.
std::string OneLine(std::string_view text) {
    // "a\nb\n" becomes "a; b; " in the loop and "a; b" after the trimming at the end.
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            // The separator ends in a space, so an empty line, or one at the very start, adds no
            // second separator.
            if (!out.empty() && out.back() != ' ') out += "; ";
        } else if (c != '\r') {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    return out;
}

// Sole owner of a PGresult. Copying is deleted because two owners would clear the same result
// twice. A null result is allowed: PQclear ignores it.
class Result {
public:
    explicit Result(PGresult* owned) : result(owned) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // Lets a Result be handed straight to a libpq function, as List does with PQgetvalue.
    operator PGresult*() const { return result; }
    int Rows() const { return PQntuples(result); }
    // Ask this before Text where a column may be NULL: libpq gives an empty string for NULL, so
    // Text alone cannot tell the two apart.
    bool Null(int row, int column) const { return PQgetisnull(result, row, column); }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
    }

private:
    PGresult* result;
};

// Takes the five-character SQLSTATE, or null when the server sent none. "08006" matches by its
// class 08 and "40P01" as a whole, so both are tried again; "23505" matches nothing and is final.
bool TransientState(const char* state) {
    if (!state) return false;
    std::string_view code(state);
    // Connection exceptions, a serialisation failure or deadlock (the other
    // side went on), and the server shutting down or starting.
    return code.substr(0, 2) == "08" || code == "40001" || code == "40P01" || code == "57P01" || code == "57P02" ||
           code == "57P03";
}

// Takes `result`; throws StoreError unless its status is `expected`.
std::unique_ptr<Result> Check(PGconn* connection, PGresult* raw, const std::string& what,
                              ExecStatusType expected = PGRES_TUPLES_OK) {
    // Owned from here on, so the result is freed when the throw below leaves the function.
    // StoreError copies the message text before that happens.
    auto result = std::make_unique<Result>(raw);
    if (PQresultStatus(raw) == expected) return result;
    // Asked separately from the SQLSTATE, because a connection that breaks under a statement may
    // leave no state from the server to judge by.
    bool lost = PQstatus(connection) != CONNECTION_OK;
    // libpq returns a null result when it could not send the statement or ran out of memory; the
    // reason is then found on the connection.
    const char* message = raw ? PQresultErrorMessage(raw) : "";
    if (!*message) message = PQerrorMessage(connection);
    throw StoreError(what + ": " + OneLine(message),
                     lost || TransientState(raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr));
}

// Runs `sql` with text parameters (null: SQL NULL).
std::unique_ptr<Result> Run(PGconn* connection, const std::string& what, const std::string& sql,
                            const std::vector<const char*>& params = {}, ExecStatusType expected = PGRES_TUPLES_OK) {
    // PQexecParams takes one SQL command per call, so `sql` cannot be several joined by
    // semicolons. The final 0 asks for results as text, which Result::Text and the callers' number
    // parsing count on.
    return Check(connection,
                 PQexecParams(connection, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                              nullptr, 0),
                 what, expected);
}

// Runs `sql` as the statement `name`, prepared on the connection the first
// time: a batch of each size is parsed and planned once.
std::unique_ptr<Result> RunPrepared(PostgresPool::Connection& connection, const std::string& what,
                                    const std::string& name, const std::function<std::string()>& sql,
                                    const std::vector<const char*>& params) {
    // Prepared statements belong to one server session, so the names are remembered per
    // connection. A name has to stand for one SQL text and parameter count: once it is known,
    // `sql` is not called again and the old text runs.
    if (!connection.prepared.count(name)) {
        Check(connection.pg,
              PQprepare(connection.pg, name.c_str(), sql().c_str(), static_cast<int>(params.size()), nullptr), what,
              PGRES_COMMAND_OK);
        // Reached only when PQprepare succeeded, since Check throws otherwise; a failed name is
        // prepared afresh next time.
        connection.prepared.insert(name);
    }
    return Check(connection.pg,
                 PQexecPrepared(connection.pg, name.c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                                nullptr, 0),
                 what);
}

// For statements that return no rows. A SELECT ends with a different status and would be reported
// as a failure here, so it goes through Run.
void Command(PGconn* connection, const std::string& what, const std::string& sql) {
    Run(connection, what, sql, {}, PGRES_COMMAND_OK);
}

// Where the passwords of a libpq URI begin and end: the one in the user
// part, which ends (as libpq reads it) at the first '@' before any '/', and
// each password parameter's value.
struct PasswordsIn {
    std::vector<std::pair<std::size_t, std::size_t>> passwords;

    explicit PasswordsIn(const std::string& uri) {
        std::size_t start = uri.find("://");
        if (start == std::string::npos) return;
        start += 3;
        std::size_t end = uri.find_first_of("@/", start);
        if (end != std::string::npos && uri[end] == '@') {
            // A colon after the '@' belongs to the port, not to a password. With no colon at all,
            // npos is larger than `end`, so the comparison below covers that case too.
            std::size_t colon = uri.find(':', start);
            if (colon < end) passwords.emplace_back(colon + 1, end);
        }
        // The search starts at the '@' when there is one, so a '?' inside the user part's password
        // is not taken for the start of the parameters.
        std::size_t query = uri.find('?', end == std::string::npos ? start : end);
        // `at` stands on the '?' or '&' before a parameter. For "?password=pw&x=1", counted from
        // the '?', the value begins at 0 + 1 + 9 = 10 and stops at the '&' at 12.
        for (std::size_t at = query; at != std::string::npos && at < uri.size();) {
            std::size_t next = uri.find('&', at + 1);
            std::size_t stop = next == std::string::npos ? uri.size() : next;
            std::string_view pair(uri.data() + at + 1, stop - at - 1);
            if (pair.substr(0, 9) == "password=") passwords.emplace_back(at + 1 + 9, stop);
            at = next;
        }
    }
};

// Undoes URI escapes: "p%40ss" becomes "p@ss". A '%' without two hex digits after it is kept as it
// is, and checking the digits first keeps std::stoi from throwing.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

struct PostgresFeedbackStore::Pending {
    Pending(const std::optional<std::string>& requestKey, const std::string& body, const std::string& receivedTime)
        : key(requestKey),
          record(body),
          receivedAt(receivedTime) {}
    const std::optional<std::string>& key;
    const std::string& record;
    const std::string& receivedAt;
    AddOutcome outcome = AddOutcome::Failed;
    // What the key held already, when it did.
    std::optional<std::string> existing;
    // An insert holding it was sent before and may have committed unseen.
    bool sentBefore = false;
};

// Works on the text alone, so it also serves for a URI that libpq refuses to parse; the
// constructor needs that for its first error messages.
std::string PostgresFeedbackStore::MaskPassword(const std::string& uri) {
    std::string masked = uri;
    PasswordsIn parts(uri);
    // From the end, so the earlier positions stay right.
    for (auto it = parts.passwords.rbegin(); it != parts.passwords.rend(); ++it)
        masked.replace(it->first, it->second - it->first, "***");
    return masked;
}

// The search goes on 3 characters further, past the "***" just written, so a secret made of
// asterisks cannot match its own replacement for ever. Secrets must not be empty, as an empty one
// would match at every position without end.
std::string PostgresFeedbackStore::Scrub(std::string text) const {
    for (const std::string& secret : secrets) {
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

PostgresFeedbackStore::PostgresFeedbackStore(const std::string& uri, std::size_t poolSize, std::size_t batchLimit)
    : maxBatch(std::clamp<std::size_t>(batchLimit, 1, 64)),
      pool(uri, poolSize),
      probe(uri),
      queue(maxBatch) {
    for (auto [begin, end] : PasswordsIn(uri).passwords) {
        std::string raw = uri.substr(begin, end - begin);
        for (const std::string& secret : {raw, PercentDecoded(raw)})
            if (!secret.empty()) secrets.push_back(secret);
    }
    if (const char* password = std::getenv("PGPASSWORD"); password && *password) secrets.emplace_back(password);
    // Longest first, so that no part of a longer one is left showing.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

    const std::string shown = MaskPassword(uri);
    // libpq's own word on a URI it cannot read may quote the part it stumbled on.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
    if (!options) {
        std::string reason = parseError ? OneLine(parseError) : "out of memory";
        PQfreemem(parseError);
        throw std::runtime_error("cannot open the database " + shown + ": " + Scrub(reason));
    }
    PQconninfoFree(options);

    std::string error;
    auto first = pool.Acquire(error);
    if (!first) throw std::runtime_error("cannot open the database " + shown + ": " + Scrub(OneLine(error)));
    PGconn* pg = first->pg;
    description = std::string("postgresql://") + PQuser(pg) + "@" + PQhost(pg) + ":" + PQport(pg) + "/" + PQdb(pg);
    try {
        Migrate(pg);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot set up the database " + description + ": " + Scrub(e.what()));
    }
    pool.Release(std::move(first));
    for (std::size_t i = 0; i < pool.Size(); ++i)
        writers.emplace_back([this] { queue.Serve([this](std::vector<Pending*>& batch) { StoreBatch(batch); }); });
}

PostgresFeedbackStore::~PostgresFeedbackStore() {
    queue.Stop();
    for (std::thread& writer : writers) writer.join();
}

void PostgresFeedbackStore::Migrate(PGconn* connection) {
    // Outside the try block: when BEGIN fails there is nothing to roll back.
    Command(connection, "cannot begin a transaction", "BEGIN");
    try {
        // Run and not Command, since this SELECT returns a row. The lock lasts until COMMIT or
        // ROLLBACK, so the version has to be read after it, or two instances could both see an old
        // one.
        Run(connection, "cannot lock the schema", migrationLock);
        Command(connection, "cannot create the version table",
                "CREATE TABLE IF NOT EXISTS feedback_schema_version (version integer NOT NULL)");
        auto found = Run(connection, "cannot read the schema version", "SELECT version FROM feedback_schema_version");
        if (found->Rows() > 1) throw std::runtime_error("feedback_schema_version has more than one row");
        // No row means a new database, version 0, which then goes through every step.
        int version = found->Rows() == 1 ? std::atoi(found->Text(0, 0).c_str()) : 0;
        if (version > schemaVersion || version < 0)
            throw std::runtime_error("the schema is at version " + std::to_string(version) +
                                     ", and this program knows versions up to " + std::to_string(schemaVersion));
        // At version 0 with schemaVersion 1, step 0 runs migrations[0] and leads to version 1.
        // Each step must be a single SQL command. PostgreSQL rolls back table changes too, so a
        // failing step leaves the schema as it was.
        for (int step = version; step < schemaVersion; ++step)
            Command(connection, "cannot update the schema to version " + std::to_string(step + 1), migrations[step]);
        if (found->Rows() == 0) {
            Command(connection, "cannot record the schema version",
                    "INSERT INTO feedback_schema_version (version) VALUES (" + std::to_string(schemaVersion) + ")");
        } else if (version != schemaVersion) {
            Command(connection, "cannot record the schema version",
                    "UPDATE feedback_schema_version SET version = " + std::to_string(schemaVersion));
        }
        Command(connection, "cannot commit the schema", "COMMIT");
    } catch (...) {
        // The result is dropped so that the first error is the one reported.
        PQclear(PQexec(connection, "ROLLBACK"));
        throw;
    }
}

PostgresFeedbackStore::AddOutcome PostgresFeedbackStore::Add(const std::optional<std::string>& key,
                                                             const std::string& record, const std::string& receivedAt) {
    return RunAdd(queue, key, record, receivedAt, AddOutcome::Failed);
}

void PostgresFeedbackStore::AddThen(const std::optional<std::string>& key, const std::string& record,
                                    const std::string& receivedAt, std::function<void(AddOutcome)> then) {
    PostAdd(queue, key, record, receivedAt, std::move(then), AddOutcome::Failed);
}

void PostgresFeedbackStore::StoreBatch(std::vector<Pending*>& batch) {
    // The first of each key goes to the database; a later one in the same
    // batch is answered from what the key then holds.
    std::vector<Pending*> sent;
    // Pairs of a repeat and the first request with its key.
    std::vector<std::pair<Pending*, Pending*>> repeats;
    // The views point into the callers' key strings, which stay alive until the batch is answered.
    std::unordered_map<std::string_view, Pending*> firstWithKey;
    for (Pending* pending : batch) {
        if (pending->key) {
            auto [it, added] = firstWithKey.emplace(*pending->key, pending);
            if (!added) {
                repeats.emplace_back(pending, it->second);
                continue;
            }
        }
        sent.push_back(pending);
    }
    // In key order: two instances inserting some of the same keys then wait
    // on each other in one order, never in a circle.
    std::stable_sort(sent.begin(), sent.end(), [](const Pending* a, const Pending* b) { return a->key < b->key; });

    std::string error;
    bool stored = false;
    for (int attempt = 0; attempt < attempts && !stored; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(retryPauses[attempt - 1]);
        auto connection = pool.Acquire(error);
        if (!connection) {
            // A failed connection counts as a try and is followed by the same pauses as a failed
            // statement.
            error = "cannot connect: " + OneLine(error);
            continue;
        }
        try {
            Insert(*connection, sent);
            stored = true;
        } catch (const StoreError& e) {
            error = e.what();
            // Ends the loop: the increment brings `attempt` to 4, past the limit of 3.
            if (!e.transient) attempt = attempts;
        }
        // Release also sorts out the connection after a failure: a broken one is closed along with
        // the idle ones, so the next try connects anew.
        pool.Release(std::move(connection));
    }
    if (!stored) {
        // Covers the whole batch, including the repeats, which Insert does not see.
        for (Pending* pending : batch) pending->outcome = AddOutcome::Failed;
        SetLastError(Scrub(error));
        return;
    }
    for (auto [repeat, first] : repeats) {
        // With a free key K and requests r1, r1, r2, the first stores r1, the second is
        // AlreadyStored and the third is KeyConflict. Had K held r2 from before, `existing` would
        // be r2: both r1 requests conflict and the third is AlreadyStored.
        const std::string& held = first->existing ? *first->existing : first->record;
        repeat->outcome = repeat->record == held ? AddOutcome::AlreadyStored : AddOutcome::KeyConflict;
    }
}

void PostgresFeedbackStore::Insert(PostgresPool::Connection& connection, std::vector<Pending*>& sent) {
    // Clears what an earlier try left behind; `sentBefore` is kept, as it is about those earlier
    // tries.
    for (Pending* pending : sent) {
        pending->outcome = AddOutcome::Failed;
        pending->existing.reset();
    }
    if (sent.empty()) return;

    // One statement, so one transaction, and one round trip for the batch.
    std::vector<const char*> params;
    // Three parameters per record, in the order the placeholders below expect. The pointers refer
    // to the callers' strings and are not copied here.
    for (Pending* pending : sent) {
        params.push_back(pending->key ? pending->key->c_str() : nullptr);
        params.push_back(pending->receivedAt.c_str());
        params.push_back(pending->record.c_str());
    }
    // Built only when this batch size is not yet prepared on the connection. For two rows the
    // values read ($1, $2::timestamptz, $3), ($4, $5::timestamptz, $6).
    auto sql = [rows = sent.size()] {
        std::string text = "INSERT INTO feedback (idempotency_key, received_at, record) VALUES ";
        for (std::size_t i = 0; i < rows; ++i) {
            text += (i ? ", ($" : "($") + std::to_string(3 * i + 1) + ", $" + std::to_string(3 * i + 2) +
                    "::timestamptz, $" + std::to_string(3 * i + 3) + ")";
        }
        return text + " ON CONFLICT (idempotency_key) DO NOTHING RETURNING idempotency_key";
    };

    std::vector<Pending*> taken;
    try {
        auto inserted =
            RunPrepared(connection, "cannot store the records", "insert" + std::to_string(sent.size()), sql, params);
        // RETURNING lists only rows really inserted, so a key that was sent but is not among these
        // was taken already.
        std::unordered_set<std::string> storedKeys;
        for (int row = 0; row < inserted->Rows(); ++row)
            if (!inserted->Null(row, 0)) storedKeys.insert(inserted->Text(row, 0));
        for (Pending* pending : sent) {
            // A record without a key cannot conflict, as a unique constraint lets NULL appear many
            // times; it is in whenever the statement succeeded.
            if (!pending->key || storedKeys.count(*pending->key)) pending->outcome = AddOutcome::Stored;
            else taken.push_back(pending);
        }
        if (taken.empty()) return;

        // A key taken before (by an earlier request, to this instance or
        // another) is looked up: the same record again is a repeat.
        std::string lookup = "SELECT idempotency_key, record FROM feedback WHERE idempotency_key IN (";
        std::vector<const char*> keys;
        for (Pending* pending : taken) {
            lookup += (keys.empty() ? "$" : ", $") + std::to_string(keys.size() + 1);
            keys.push_back(pending->key->c_str());
        }
        lookup += ")";
        // A statement of its own, after the insert has committed, so it sees a row that another
        // instance committed while the insert waited on the same key.
        auto found = Run(connection.pg, "cannot read the stored records", lookup, keys);
        std::unordered_map<std::string, std::string> held;
        for (int row = 0; row < found->Rows(); ++row) held.emplace(found->Text(row, 0), found->Text(row, 1));
        for (Pending* pending : taken) {
            auto it = held.find(*pending->key);
            // The row that blocked the insert is gone by now. Marked transient, so the whole batch
            // is sent again and the key may then be free.
            if (it == held.end()) throw StoreError("a record's key was neither free nor found", true);
            pending->existing = it->second;
            if (it->second != pending->record) pending->outcome = AddOutcome::KeyConflict;
            // Found after an attempt of ours that may have committed unseen:
            // ours, most likely, and stored either way.
            else pending->outcome = pending->sentBefore ? AddOutcome::Stored : AddOutcome::AlreadyStored;
        }
    } catch (...) {
        // Whether the insert committed is not known here.
        for (Pending* pending : sent) pending->sentBefore = true;
        throw;
    }
}

std::vector<FeedbackStore::Row> PostgresFeedbackStore::List(std::int64_t after, std::size_t limit) {
    const std::string from = std::to_string(after);
    const std::string most = std::to_string(std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()));
    // A range of the primary key's index, planned once per connection.
    auto sql = [] {
        return std::string("SELECT id, idempotency_key, ") + receivedAtText +
               ", record FROM feedback WHERE id > $1::bigint ORDER BY id LIMIT $2::bigint";
    };
    std::string error;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(retryPauses[attempt - 1]);
        auto connection = pool.Acquire(error);
        if (!connection) {
            error = "cannot connect: " + OneLine(error);
            continue;
        }
        std::vector<Row> rows;
        bool transient = true;
        try {
            auto result =
                RunPrepared(*connection, "cannot list the records", "page", sql, {from.c_str(), most.c_str()});
            rows.reserve(static_cast<std::size_t>(result->Rows()));
            for (int i = 0; i < result->Rows(); ++i) {
                Row row;
                row.id = std::strtoll(PQgetvalue(*result, i, 0), nullptr, 10);
                if (!result->Null(i, 1)) row.key = result->Text(i, 1);
                row.receivedAt = result->Text(i, 2);
                row.record = result->Text(i, 3);
                rows.push_back(std::move(row));
            }
            pool.Release(std::move(connection));
            return rows;
        } catch (const StoreError& e) {
            error = e.what();
            transient = e.transient;
        }
        pool.Release(std::move(connection));
        if (!transient) break;
    }
    throw std::runtime_error(Scrub(error));
}

bool PostgresFeedbackStore::Ready(std::chrono::milliseconds within, std::string& why) {
    // Reads the table, so a database that answers but lost it, or holds a
    // lock on it, is not ready either.
    if (probe.Check("SELECT 1 FROM feedback LIMIT 1", within, why)) return true;
    why = description + ": " + Scrub(OneLine(why));
    return false;
}

void PostgresFeedbackStore::SetLastError(const std::string& error) {
    std::lock_guard lock(errorLock);
    lastError = error;
}

std::string PostgresFeedbackStore::LastError() const {
    std::lock_guard lock(errorLock);
    return lastError;
}

} // namespace feedback
