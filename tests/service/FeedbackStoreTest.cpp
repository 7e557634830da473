// The feedback stores in process: the paged listing and the readiness check
// on both, and the schema version of the SQLite file. PostgreSQL is the test
// server's; what the program does end to end is in FeedbackServiceTest.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/PostgresFeedbackStore.h"
#include "service/SqliteFeedbackStore.h"
#include "support/TestPostgres.h"
#include "support/TestWorld.h"

namespace {

using feedback::FeedbackStore;
using feedback::PostgresFeedbackStore;
using feedback::SqliteFeedbackStore;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What a late answer may take beyond its deadline on a busy machine; a
// check that waited for the database would take seconds more.
constexpr milliseconds slack(1500);

std::vector<std::int64_t> IdsOf(const std::vector<FeedbackStore::Row>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

std::string Record(int i) { return R"({"email":"player)" + std::to_string(i) + R"(@mail.com"})"; }
std::string Time(int i) { return "2026-03-02T09:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".123Z"; }

// Statements on a SQLite file of the test's, as another program would run them.
class SqliteFile {
public:
    explicit SqliteFile(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
    }
    ~SqliteFile() { sqlite3_close(db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;
    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << message;
        sqlite3_free(message);
    }
    int UserVersion() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return version;
    }

private:
    sqlite3* db = nullptr;
};

// The table exactly as the program before schema versions made it.
constexpr const char* firstTable = "CREATE TABLE IF NOT EXISTS feedback ("
                                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " idempotency_key TEXT UNIQUE,"
                                   " received_at TEXT NOT NULL,"
                                   " record TEXT NOT NULL)";

using testsupport::Store;

class FeedbackStoreTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        if (GetParam() == Store::PostgreSQL) {
            database = testsupport::TestDatabase();
            if (!database) return;
        }
        if (database) store = std::make_unique<PostgresFeedbackStore>(database->Uri(), 2);
        else store = std::make_unique<SqliteFeedbackStore>(dir.File("feedback.db"));
    }

    // Records 0 to count - 1 (the even ones with a key), one at a time, so
    // their ids rise in that order.
    void AddRecords(int from, int count) {
        for (int i = from; i < from + count; ++i) {
            auto key = i % 2 ? std::nullopt : std::optional<std::string>("key-" + std::to_string(i));
            ASSERT_EQ(store->Add(key, Record(i), Time(i)), FeedbackStore::AddOutcome::Stored) << store->LastError();
        }
    }

    // A statement on the store's database from outside the store.
    void Sql(const std::string& sql) {
        if (database) database->Sql(sql);
        else SqliteFile(dir.File("feedback.db")).Exec(sql);
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::PostgresDatabase> database;
    std::unique_ptr<FeedbackStore> store;
};

INSTANTIATE_TEST_SUITE_P(Stores, FeedbackStoreTest, ::testing::Values(Store::SQLite, Store::PostgreSQL),
                         [](const ::testing::TestParamInfo<Store>& paramInfo) {
                             return paramInfo.param == Store::SQLite ? "SQLite" : "PostgreSQL";
                         });

// Every page after the last id seen, until one comes back empty.
std::vector<std::vector<FeedbackStore::Row>> Pages(FeedbackStore& store, std::size_t limit) {
    std::vector<std::vector<FeedbackStore::Row>> pages;
    std::int64_t after = 0;
    for (;;) {
        pages.push_back(store.List(after, limit));
        if (pages.back().empty() || pages.size() > 100) return pages;
        after = pages.back().back().id;
    }
}

TEST_P(FeedbackStoreTest, PagesHoldEveryRecordOnceOldestFirst) {
    ASSERT_TRUE(store->List(0, 10).empty());
    ASSERT_TRUE(store->List().empty());
    ASSERT_EQ(Pages(*store, 1).size(), 1u);

    constexpr int count = 10;
    AddRecords(0, count);
    const auto all = store->List();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_GT(all[i].id, all[i - 1].id);
        }
        EXPECT_EQ(all[i].record, Record(i));
        EXPECT_EQ(all[i].receivedAt, Time(i));
        EXPECT_EQ(all[i].key, i % 2 ? std::nullopt : std::optional<std::string>("key-" + std::to_string(i)));
    }

    // Page sizes that divide the records, that do not, and that take them all.
    const struct {
        std::size_t limit;
        std::size_t calls; // the last one empty
    } cases[] = {{1, 11}, {3, 5}, {5, 3}, {10, 2}, {11, 2}, {std::numeric_limits<std::size_t>::max(), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        auto pages = Pages(*store, c.limit);
        ASSERT_EQ(pages.size(), c.calls);
        std::vector<FeedbackStore::Row> joined;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_LE(pages[p].size(), c.limit);
            // Only the last page with records may be short.
            if (p + 2 < pages.size()) {
                EXPECT_EQ(pages[p].size(), c.limit);
            }
            joined.insert(joined.end(), pages[p].begin(), pages[p].end());
        }
        EXPECT_EQ(IdsOf(joined), IdsOf(all));
        EXPECT_EQ(joined.back().record, all.back().record);
    }

    // Mid-way, at the end and past it.
    EXPECT_EQ(IdsOf(store->List(all[3].id, 2)), (std::vector{all[4].id, all[5].id}));
    EXPECT_EQ(IdsOf(store->List(all[count - 2].id, 5)), std::vector{all[count - 1].id});
    EXPECT_TRUE(store->List(all.back().id, 5).empty());
    EXPECT_TRUE(store->List(all.back().id + 1000, 5).empty());
    EXPECT_TRUE(store->List(0, 0).empty());
}

TEST_P(FeedbackStoreTest, PagesStepOverGapsInTheIds) {
    AddRecords(0, 6);
    auto before = IdsOf(store->List());
    // Gone rows, and ids skipped (PostgreSQL's sequence hands out ids that a
    // rolled-back insert never uses).
    Sql("DELETE FROM feedback WHERE id IN (" + std::to_string(before[1]) + ", " + std::to_string(before[2]) + ", " +
        std::to_string(before[4]) + ")");
    if (database) database->Sql("SELECT setval(pg_get_serial_sequence('feedback', 'id'), 500)");
    else Sql("UPDATE sqlite_sequence SET seq = 500 WHERE name = 'feedback'");
    AddRecords(6, 2);

    auto all = store->List();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].id, before[5]);
    EXPECT_GT(all[3].id, 500);
    std::vector<std::int64_t> paged;
    for (const auto& page : Pages(*store, 2))
        for (const auto& row : page) paged.push_back(row.id);
    EXPECT_EQ(paged, IdsOf(all));
    EXPECT_EQ(IdsOf(store->List(before[0], 1)), std::vector{before[3]});
}

TEST_P(FeedbackStoreTest, AWorkingStoreIsReady) {
    AddRecords(0, 2);
    std::atomic<int> ready{0};
    std::vector<std::thread> probes;
    for (int i = 0; i < 4; ++i) {
        probes.emplace_back([&] {
            std::string why;
            if (store->Ready(milliseconds(5000), why)) ++ready;
            else ADD_FAILURE() << why;
        });
    }
    for (auto& probe : probes) probe.join();
    EXPECT_EQ(ready, 4);
}

// SQLite

TEST(FeedbackStoreSqliteTest, NotReadyOnceItsFileIsRemovedOrReplaced) {
    testsupport::TempDir dir;
    const std::string path = dir.File("feedback.db");
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        SqliteFeedbackStore store(path);
        std::string why;
        ASSERT_TRUE(store.Ready(milliseconds(5000), why)) << why;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        if (replace) SqliteFile(path).Exec(firstTable);
        EXPECT_FALSE(store.Ready(milliseconds(5000), why));
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
}

TEST(FeedbackStoreSqliteTest, ReadinessGivesUpAtItsDeadlineWhileTheFileIsLocked) {
    testsupport::TempDir dir;
    const std::string path = dir.File("feedback.db");
    SqliteFeedbackStore store(path);
    std::string why;
    ASSERT_TRUE(store.Ready(milliseconds(5000), why)) << why;

    // Another program holding every lock a reader of the write-ahead log
    // needs (the shared-memory file's write, checkpoint, recovery and read
    // marks), as one stuck mid-recovery would.
    int shm = ::open((path + "-shm").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(shm, 0);
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    hold.l_start = 120;
    hold.l_len = 8;
    ASSERT_EQ(::fcntl(shm, F_OFD_SETLK, &hold), 0) << std::strerror(errno);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto start = Clock::now();
        EXPECT_FALSE(store.Ready(milliseconds(300), why));
        EXPECT_LT(Clock::now() - start, milliseconds(300) + slack);
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }

    ::close(shm);
    EXPECT_TRUE(store.Ready(milliseconds(20000), why)) << why;
}

TEST(FeedbackStoreSqliteTest, AFileOfTheProgramBeforeVersionsKeepsItsRows) {
    testsupport::TempDir dir;
    const std::string path = dir.File("feedback.db");
    {
        // As that program made and filled it.
        SqliteFile old(path);
        old.Exec("PRAGMA journal_mode=WAL");
        old.Exec("PRAGMA synchronous=FULL");
        old.Exec(firstTable);
        old.Exec("INSERT INTO feedback (idempotency_key, received_at, record) VALUES"
                 " ('old-1', '2025-11-30T08:00:00.001Z', '{\"n\":1}'),"
                 " (NULL, '2025-11-30T08:00:00.002Z', '{\"n\":2}'),"
                 " ('old-3', '2025-11-30T08:00:00.003Z', '{\"n\":3}')");
        EXPECT_EQ(old.UserVersion(), 0);
    }
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        SqliteFeedbackStore store(path);
        auto rows = store.List();
        ASSERT_EQ(rows.size(), 3u + opening);
        EXPECT_EQ(IdsOf(rows)[2], 3);
        EXPECT_EQ(rows[0].key, "old-1");
        EXPECT_EQ(rows[1].key, std::nullopt);
        EXPECT_EQ(rows[1].receivedAt, "2025-11-30T08:00:00.002Z");
        EXPECT_EQ(rows[2].record, R"({"n":3})");
        // The key stays unique and the ids go on from the old ones.
        EXPECT_EQ(store.Add("old-1", R"({"n":1})", Time(1)), FeedbackStore::AddOutcome::AlreadyStored);
        EXPECT_EQ(store.Add("old-3", R"({"n":9})", Time(1)), FeedbackStore::AddOutcome::KeyConflict);
        if (opening == 0) {
            EXPECT_EQ(store.Add("new-4", Record(4), Time(4)), FeedbackStore::AddOutcome::Stored) << store.LastError();
            EXPECT_GT(store.List(3, 10).at(0).id, 3);
        }
    }
    EXPECT_EQ(SqliteFile(path).UserVersion(), SqliteFeedbackStore::schemaVersion);

    const std::string fresh = dir.File("fresh.db");
    { SqliteFeedbackStore store(fresh); }
    EXPECT_EQ(SqliteFile(fresh).UserVersion(), SqliteFeedbackStore::schemaVersion);
}

TEST(FeedbackStoreSqliteTest, AFileOfALaterVersionIsRefusedAndLeftAsItIs) {
    testsupport::TempDir dir;
    const std::string path = dir.File("feedback.db");
    const int later = SqliteFeedbackStore::schemaVersion + 1;
    {
        // A later program's, with a rollback journal: the write-ahead log
        // alone would change its header.
        SqliteFile next(path);
        next.Exec(firstTable);
        next.Exec("ALTER TABLE feedback ADD COLUMN source TEXT");
        next.Exec("INSERT INTO feedback (received_at, record, source) VALUES ('2027-01-01T00:00:00.000Z', '{}', 'x')");
        next.Exec("PRAGMA user_version = " + std::to_string(later));
    }
    const std::string before = dir.Read("feedback.db");
    try {
        SqliteFeedbackStore store(path);
        ADD_FAILURE() << "opened a file at version " << later;
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("version " + std::to_string(later)), std::string::npos) << message;
        EXPECT_NE(message.find("up to " + std::to_string(SqliteFeedbackStore::schemaVersion)), std::string::npos)
            << message;
    }
    EXPECT_EQ(dir.Read("feedback.db"), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(SqliteFile(path).UserVersion(), later);
}

// PostgreSQL

// A loopback relay to the test server that can hang (every connection,
// old and new, accepted and then never answered) or go (every connection
// closed, none taken): what a stuck server or a cut network does.
class Relay {
public:
    explicit Relay(int upstreamPort) : upstream(upstreamPort) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen for the relay");
        port = ntohs(address.sin_port);
        loop = std::thread([this] { Loop(); });
    }
    ~Relay() {
        stopping = true;
        loop.join();
        Close();
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port = 0;
    std::atomic<bool> hanging{false};
    std::atomic<bool> gone{false};

private:
    static sockaddr_in Loopback(int p) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(p));
        return address;
    }
    void Close() {
        for (auto [a, b] : pairs) {
            ::close(a);
            ::close(b);
        }
        pairs.clear();
        if (listener >= 0) ::close(listener);
        listener = -1;
    }
    void Loop() {
        while (!stopping) {
            if (gone) {
                Close();
                std::this_thread::sleep_for(milliseconds(10));
                continue;
            }
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            if (!hanging)
                for (auto [a, b] : pairs) {
                    fds.push_back({a, POLLIN, 0});
                    fds.push_back({b, POLLIN, 0});
                }
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            std::vector<std::pair<int, int>> kept;
            for (std::size_t i = 1; i + 1 < fds.size(); i += 2) {
                auto [a, b] = pairs[i / 2];
                if (Relayed(fds[i], b) && Relayed(fds[i + 1], a)) {
                    kept.emplace_back(a, b);
                } else {
                    ::close(a);
                    ::close(b);
                }
            }
            if (fds.size() > 1) pairs = std::move(kept);
            if (fds[0].revents & POLLIN) {
                int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address = Loopback(upstream);
                if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    pairs.emplace_back(client, server);
                } else {
                    if (client >= 0) ::close(client);
                    ::close(server);
                }
            }
        }
    }
    // Passes on what `from` has; false once it is closed.
    static bool Relayed(const pollfd& from, int to) {
        if (!(from.revents & (POLLIN | POLLHUP | POLLERR))) return true;
        char buffer[16384];
        ssize_t got = ::read(from.fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        for (ssize_t sent = 0; sent < got;) {
            ssize_t n = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }

    int upstream;
    int listener = -1;
    std::vector<std::pair<int, int>> pairs;
    std::atomic<bool> stopping{false};
    std::thread loop;
};

class FeedbackStorePostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override { database = testsupport::TestDatabase(); }
    std::unique_ptr<testsupport::PostgresDatabase> database;
};

TEST_F(FeedbackStorePostgreSQLTest, ReadinessAnswersInTimeWhenTheServerHangsOrGoes) {
    Relay relay(database->server.port);
    const std::string uri = "postgresql://" + std::string(testsupport::PostgresServer::serviceRole) + ":" +
                            database->server.servicePassword + "@127.0.0.1:" + std::to_string(relay.port) + "/" +
                            database->name;
    PostgresFeedbackStore store(uri, 1);
    std::string why;
    ASSERT_TRUE(store.Ready(milliseconds(5000), why)) << why;

    auto notReadyInTime = [&](const char* when) {
        SCOPED_TRACE(when);
        why.clear();
        const auto start = Clock::now();
        EXPECT_FALSE(store.Ready(milliseconds(300), why));
        EXPECT_LT(Clock::now() - start, milliseconds(300) + slack);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find(database->server.servicePassword), std::string::npos) << why;
    };
    relay.hanging = true;
    // On the probe's connection, then on a new one it tries to make.
    notReadyInTime("hanging, connected");
    notReadyInTime("hanging, connecting");
    relay.hanging = false;
    EXPECT_TRUE(store.Ready(milliseconds(5000), why)) << why;

    relay.gone = true;
    notReadyInTime("gone");
}

TEST_F(FeedbackStorePostgreSQLTest, ReadinessDoesNotWaitForTheWriters) {
    PostgresFeedbackStore store(database->Uri(), 1);
    // The pool's one writer stuck on a key another session is inserting.
    std::unique_ptr<PGconn, decltype(&PQfinish)> other(PQconnectdb(database->server.AdminUri(database->name).c_str()),
                                                       &PQfinish);
    ASSERT_EQ(PQstatus(other.get()), CONNECTION_OK);
    PQclear(PQexec(other.get(), "BEGIN"));
    PGresult* held = PQexec(other.get(), "INSERT INTO feedback (idempotency_key, received_at, record)"
                                         " VALUES ('held', now(), '{}')");
    ASSERT_EQ(PQresultStatus(held), PGRES_COMMAND_OK) << PQresultErrorMessage(held);
    PQclear(held);
    std::atomic<bool> added{false};
    std::thread writer([&] {
        EXPECT_EQ(store.Add("held", Record(1), Time(1)), FeedbackStore::AddOutcome::Stored) << store.LastError();
        added = true;
    });
    const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database->name +
                                "' AND application_name = 'zavrel-feedback' AND wait_event_type = 'Lock'";
    for (int i = 0; i < 500 && *database->Sql(waiting)[0][0] == "0"; ++i) std::this_thread::sleep_for(milliseconds(10));
    ASSERT_EQ(*database->Sql(waiting)[0][0], "1");

    std::string why;
    EXPECT_TRUE(store.Ready(milliseconds(2000), why)) << why;
    EXPECT_FALSE(added);
    PQclear(PQexec(other.get(), "ROLLBACK"));
    writer.join();
    EXPECT_TRUE(added);
}

} // namespace
