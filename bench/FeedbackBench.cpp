// Records stored per second by keep-alive clients posting at once to the
// real feedback server, beside what its store's database commits by itself
// with nothing in front, in the same run:
//
// - PostgreSQL: pgbench on the same server (so the same sync settings), as
//   many connections as the service has clients, each transaction one
//   INSERT of a record-sized row into a table shaped like the service's.
//   Two instances sharing the database (128 clients split between them, as
//   behind a balancer) are held against pgbench with 64 connections.
// - SQLite: the same writes committed by one thread for as many writer
//   threads, batched as the store batches them (floor/SqliteCommitFloor).
//
// Rounds of the service and of its floor alternate, so whatever else keeps
// the machine busy weighs on both alike. `x_pgbench` and `x_commit_floor`
// are the service's records per second over the floor's (the median over
// the rounds); the goals are 0.8, and 0.9 for two instances.
//
// Both databases are on the temporary folder's disk, PostgreSQL a server of
// the benchmark's own that syncs every commit; on a tmpfs the syncs cost
// nothing and the figures say little.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/net/HttpClient.h"
#include "floor/PgbenchFloor.h"
#include "floor/SqliteCommitFloor.h"
#include "service/FeedbackRequest.h"
#include "service/FeedbackServer.h"
#include "service/FeedbackStore.h"
#include "support/PostgresServer.h"

namespace {

namespace fs = std::filesystem;

// Records in one round of either side, whatever the number of clients.
constexpr int postsPerRound = 6400;
// pgbench's threads: more only add switching on a shared machine.
constexpr int pgbenchThreads = 8;
// The service's own seconds per benchmark, past the first round: enough
// rounds that one slow sync of a shared disk does not decide the ratio.
constexpr double minSeconds = 3.0;
// What the floors put in received_at: the service's format, to the millisecond.
constexpr const char* floorReceivedAt = "2026-03-02T09:00:00.123Z";

struct TempFolder {
    fs::path dir;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavrel-feedback-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The body the game posts for one redemption.
std::string RecordBody(int client, int post) {
    std::string email = "player" + std::to_string(client) + "x" + std::to_string(post) + "@mail.com";
    std::string json =
        R"({"userId":"100001","userName":"test","sex":0,"mobile":"1000000001","email":")" + email +
        R"(","content":"反馈内容","type":0,"area":"美国","subject":"subject","appId":"org.zavrel.game"})";
    return engine::HttpClient::FormEncode(json);
}

// What the service stores for that body.
std::string StoredRecord(const std::string& body) {
    std::string reason;
    auto request = feedback::FeedbackRequest::FromFormBody(body, reason);
    if (!request) throw std::runtime_error("the benchmark's body is refused: " + reason);
    return request->record;
}

// Lines are built as in the service and dropped: stderr would be the cost.
void DropLine(const std::string&) {}

// One keep-alive HTTP/1.1 connection on a plain socket: the least a client
// can cost, so that a round weighs the server, not the client.
class HttpConnection {
public:
    explicit HttpConnection(int serverPort) : port(serverPort) {}
    ~HttpConnection() { Close(); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Sends `request` and reads the answer: its status and body, or -1 with
    // `failure` set.
    int Exchange(const std::string& request, std::string& body, std::string& failure) {
        for (int attempt = 0;; ++attempt) {
            const bool kept = fd >= 0;
            if (!kept && !Open(failure)) return -1;
            bool answered = false;
            int status = Try(request, body, answered, failure);
            if (status >= 0) return status;
            Close();
            // A kept connection the server closed while idle: once more on
            // a new one (the key makes a repeat harmless anyway).
            if (!kept || answered || attempt > 0) return -1;
        }
    }

private:
    bool Open(std::string& failure) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        timeval patience{30, 0};
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            failure = std::string("cannot connect: ") + std::strerror(errno);
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        pending.clear();
    }

    int Try(const std::string& request, std::string& body, bool& answered, std::string& failure) {
        for (std::size_t sent = 0; sent < request.size();) {
            ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                failure = std::string("cannot send: ") + std::strerror(errno);
                return -1;
            }
            sent += static_cast<std::size_t>(n);
        }
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(answered, failure)) return -1;
        std::string head = pending.substr(0, headEnd + 2);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t lengthAt = head.find("\r\ncontent-length:");
        if (head.rfind("http/1.1 ", 0) != 0 || lengthAt == std::string::npos) {
            failure = "an answer without a length: " + pending.substr(0, headEnd);
            return -1;
        }
        const int status = std::atoi(head.c_str() + 9);
        const std::size_t length = std::strtoul(head.c_str() + lengthAt + 17, nullptr, 10);
        while (pending.size() < headEnd + 4 + length)
            if (!Receive(answered, failure)) return -1;
        body = pending.substr(headEnd + 4, length);
        pending.erase(0, headEnd + 4 + length);
        if (head.find("\r\nconnection: close") != std::string::npos) Close();
        return status;
    }

    bool Receive(bool& answered, std::string& failure) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            failure = n == 0 ? "the server closed the connection" : std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        answered = true;
        pending.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int port;
    int fd = -1;
    // Read and not yet taken.
    std::string pending;
};

// Keep-alive clients, spread over the servers at `ports`, each posting its
// share of a round with keys of its own.
class Clients {
public:
    Clients(const std::vector<int>& ports, int count) : each(postsPerRound / count) {
        for (int c = 0; c < count; ++c) {
            int port = ports[static_cast<std::size_t>(c) % ports.size()];
            connections.push_back(std::make_unique<HttpConnection>(port));
            heads.push_back("POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nContent-Type: application/x-www-form-urlencoded\r\nIdempotency-Key: ");
            for (int p = 0; p < each; ++p) bodies.push_back(RecordBody(c, p));
        }
    }
    int Posts() const { return each * static_cast<int>(connections.size()); }

    // The seconds the round took; throws when an answer is not 200.
    double PostAll(int round) {
        std::mutex failureLock;
        std::string failure;
        std::latch go(1);
        std::vector<std::thread> threads;
        for (std::size_t c = 0; c < connections.size(); ++c) {
            threads.emplace_back([&, c] {
                go.wait();
                std::string request, answer, why;
                for (int p = 0; p < each; ++p) {
                    const std::string& body = bodies[c * each + p];
                    request = heads[c] + "r" + std::to_string(round) + "-" + std::to_string(c) + "-" +
                              std::to_string(p) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                              body;
                    int status = connections[c]->Exchange(request, answer, why);
                    if (status != 200) {
                        std::lock_guard lock(failureLock);
                        if (failure.empty())
                            failure =
                                status < 0 ? "no answer: " + why : "answered " + std::to_string(status) + " " + answer;
                        return;
                    }
                }
            });
        }
        auto start = std::chrono::steady_clock::now();
        go.count_down();
        for (auto& t : threads) t.join();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!failure.empty()) throw std::runtime_error(failure);
        return seconds;
    }

private:
    int each;
    std::vector<std::unique_ptr<HttpConnection>> connections;
    std::vector<std::string> heads;
    std::vector<std::string> bodies;
};

// The real feedback server on a store, on any free loopback port.
class StoreServer {
public:
    explicit StoreServer(feedback::FeedbackStore& store) {
        feedback::ServiceOptions options;
        options.port = 0;
        server = std::make_unique<feedback::FeedbackServer>(options, store, feedback::BearerToken(), DropLine);
        std::string error;
        if (!server->Bind(error)) throw std::runtime_error("cannot bind: " + error);
        thread = std::thread([this] { server->Run(); });
    }
    ~StoreServer() {
        server->Stop();
        thread.join();
    }
    StoreServer(const StoreServer&) = delete;
    StoreServer& operator=(const StoreServer&) = delete;
    int Port() const { return server->Port(); }

private:
    std::unique_ptr<feedback::FeedbackServer> server;
    std::thread thread;
};

// Records stored in one round and the seconds they took.
struct Round {
    double records = 0;
    double seconds = 0;
};

// Rounds of `measured` (timed) and `floor` by turns, after one untimed
// round of each (connecting, a new database's first pages); which goes
// first changes every round. `x_NAME` is the median over the rounds of the
// measured records per second over its neighbouring floor round's: a shared
// disk's syncs slow down for seconds at a time, and the median leaves out
// the pairs such a stall happened to split.
void Alternate(benchmark::State& state, const std::string& name, const std::function<Round(int)>& measured,
               const std::function<Round(int)>& floor) {
    measured(0);
    floor(0);
    Round served, floored;
    std::vector<double> ratios;
    int round = 1;
    for (auto _ : state) {
        Round m, f;
        if (round % 2) {
            m = measured(round);
            f = floor(round);
        } else {
            f = floor(round);
            m = measured(round);
        }
        state.SetIterationTime(m.seconds);
        served.records += m.records;
        served.seconds += m.seconds;
        floored.records += f.records;
        floored.seconds += f.seconds;
        ratios.push_back((m.records / m.seconds) / (f.records / f.seconds));
        ++round;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(served.records));
    state.counters[name + "_per_second"] = floored.records / floored.seconds;
    std::sort(ratios.begin(), ratios.end());
    const std::size_t half = ratios.size() / 2;
    state.counters["x_" + name] = ratios.empty()      ? 0.0
                                  : ratios.size() % 2 ? ratios[half]
                                                      : (ratios[half - 1] + ratios[half]) / 2;
}

void BM_FeedbackSQLite(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    try {
        TempFolder folder;
        auto store =
            feedback::FeedbackStore::Open((folder.dir / "feedback.db").string(), feedback::ServiceOptions().dbPool);
        StoreServer server(*store);
        Clients clients({server.Port()}, clientCount);
        // The store's own cap on a transaction.
        constexpr std::size_t storeBatch = 64;
        benchfeedback::SqliteCommitFloor floor((folder.dir / "floor.db").string(), storeBatch);
        std::vector<std::vector<benchfeedback::SqliteCommitFloor::Row>> rows(clientCount);
        for (int w = 0; w < clientCount; ++w)
            for (int p = 0; p < clients.Posts() / clientCount; ++p)
                rows[w].push_back({"", floorReceivedAt, StoredRecord(RecordBody(w, p))});

        Alternate(
            state, "commit_floor",
            [&](int round) {
                return Round{double(clients.Posts()), clients.PostAll(round)};
            },
            [&](int round) {
                for (int w = 0; w < clientCount; ++w)
                    for (std::size_t p = 0; p < rows[w].size(); ++p)
                        rows[w][p].key =
                            "r" + std::to_string(round) + "-" + std::to_string(w) + "-" + std::to_string(p);
                return Round{double(clients.Posts()), floor.Store(rows)};
            });
        state.counters["floor_rows_per_commit"] = floor.RowsPerCommit();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_FeedbackSQLite)
    ->ArgName("clients")
    ->Arg(8)
    ->Arg(64)
    ->MinTime(minSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The benchmark's own PostgreSQL server, started on first use, stopped at
// exit.
const testsupport::PostgresServer& Postgres() {
    struct Holder {
        std::optional<testsupport::PostgresServer> server;
        std::string error;
        Holder() {
            try {
                server = testsupport::PostgresServer::Start(true);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        ~Holder() {
            if (server) server->Stop();
        }
    };
    static Holder holder;
    if (!holder.server) throw std::runtime_error("no PostgreSQL: " + holder.error);
    return *holder.server;
}

// Debian's pgbench of the server's own version, else whichever PATH finds.
std::string Pgbench() {
    std::string beside = testsupport::PostgresServer::BinDir() + "/pgbench";
    return ::access(beside.c_str(), X_OK) == 0 ? beside : "pgbench";
}

// The transaction ids the server has handed out: one per commit of the
// service's (a batch is one statement), so rounds can tell rows per commit.
long long TransactionsSoFar(const testsupport::PostgresDatabase& database) {
    auto rows = database.Sql("SELECT pg_current_xact_id()::text");
    return std::stoll(rows.at(0).at(0).value());
}

// `instanceCount` services, `range(0)` clients split between them, each
// store with a pool of `range(1)`, beside pgbench with `floorClients`.
void PostgresBeside(benchmark::State& state, int instanceCount, int floorClients) {
    const int clientCount = static_cast<int>(state.range(0));
    const auto poolSize = static_cast<std::size_t>(state.range(1));
    try {
        const testsupport::PostgresServer& postgres = Postgres();
        testsupport::PostgresDatabase database(postgres);
        TempFolder folder;
        std::vector<std::unique_ptr<feedback::FeedbackStore>> stores;
        std::vector<std::unique_ptr<StoreServer>> servers;
        std::vector<int> ports;
        for (int i = 0; i < instanceCount; ++i) {
            stores.push_back(feedback::FeedbackStore::Open(database.Uri(), poolSize));
            servers.push_back(std::make_unique<StoreServer>(*stores.back()));
            ports.push_back(servers.back()->Port());
        }
        Clients clients(ports, clientCount);
        benchfeedback::PgbenchFloor floor(
            {Pgbench(), postgres.ServiceUriWithoutPassword(database.name), postgres.servicePassword},
            folder.dir.string(), StoredRecord(RecordBody(0, 0)), floorReceivedAt);

        long long commits = 0, posts = 0;
        Alternate(
            state, "pgbench",
            [&](int round) {
                long long before = TransactionsSoFar(database);
                double seconds = clients.PostAll(round);
                // Less the one the second look takes itself.
                commits += TransactionsSoFar(database) - before - 1;
                posts += clients.Posts();
                return Round{double(clients.Posts()), seconds};
            },
            [&](int) {
                const int perClient = postsPerRound / floorClients;
                const double tps = floor.Run(floorClients, std::min(floorClients, pgbenchThreads), perClient);
                const double records = double(perClient) * floorClients;
                return Round{records, records / tps};
            });
        state.counters["rows_per_commit"] = commits > 0 ? double(posts) / double(commits) : 0.0;
        servers.clear();
        stores.clear();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

const std::int64_t defaultPool = static_cast<std::int64_t>(feedback::ServiceOptions().dbPool);

// pgbench with as many connections as the service has clients.
void BM_FeedbackPostgreSQL(benchmark::State& state) { PostgresBeside(state, 1, static_cast<int>(state.range(0))); }
BENCHMARK(BM_FeedbackPostgreSQL)
    ->ArgNames({"clients", "db_pool"})
    ->Args({8, defaultPool})
    ->Args({64, defaultPool})
    ->MinTime(minSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Two instances with 64 clients each, against pgbench with 64 connections.
void BM_FeedbackPostgreSQLTwoInstances(benchmark::State& state) { PostgresBeside(state, 2, 64); }
BENCHMARK(BM_FeedbackPostgreSQLTwoInstances)
    ->ArgNames({"clients", "db_pool"})
    ->Args({128, defaultPool})
    ->MinTime(minSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
