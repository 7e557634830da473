// Records stored per second by 8 and by 64 clients posting at once to the
// real feedback server, on each store, beside its floor: the same server
// set-up (transport, body reading, request log) whose handler stores nothing
// and answers the same. The difference is decoding, checking and the durable
// store.
//
// Rounds against the store and against the floor alternate within one
// benchmark, so whatever else keeps the machine busy weighs on both alike;
// xEmpty is the store's rate over the floor's. PostgreSQL with two instances
// (clients split between them, as behind a balancer) alternates with rounds
// on one of them alone too: xOneInstance. SQLite with one commit per record
// shows what the group commit buys.
//
// Both databases are on the temporary folder's disk, PostgreSQL a server of
// the benchmark's own that syncs every commit; on a tmpfs the syncs cost
// nothing and the figures flatter the stores.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/net/HttpClient.h"
#include "service/FeedbackServer.h"
#include "service/PostgresFeedbackStore.h"
#include "service/SqliteFeedbackStore.h"
#include "support/PostgresServer.h"

namespace {

namespace fs = std::filesystem;

// Posts in one round, whatever the number of clients.
constexpr int postsPerRound = 1600;

struct TempFolder {
    fs::path dir;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavrel-feedback-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~TempFolder() { fs::remove_all(dir); }
};

// The body the game posts for one redemption.
std::string RecordBody(int client, int post) {
    std::string email = "player" + std::to_string(client) + "x" + std::to_string(post) + "@mail.com";
    std::string json =
        R"({"userId":"100001","userName":"test","sex":0,"mobile":"1000000001","email":")" + email +
        R"(","content":"反馈内容","type":0,"area":"美国","subject":"subject","appId":"org.zavrel.game"})";
    return engine::HttpClient::FormEncode(json);
}

// Lines are built as in the service and dropped: stderr would be the cost.
void DropLine(const std::string&) {}

// Keep-alive clients, spread over the servers at `ports`, each posting its
// share with keys of its own; false when any answer is not 200.
class Clients {
public:
    Clients(const std::vector<int>& ports, int count, std::string label) : tag(std::move(label)) {
        for (int c = 0; c < count; ++c) {
            clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", ports[c % ports.size()]));
            clients.back()->set_keep_alive(true);
            clients.back()->set_tcp_nodelay(true);
            clients.back()->set_read_timeout(30);
        }
        each = postsPerRound / count;
        for (int c = 0; c < count; ++c)
            for (int p = 0; p < each; ++p) bodies.push_back(RecordBody(c, p));
    }
    int Posts() const { return each * static_cast<int>(clients.size()); }

    // Why the last round failed: the first answer that was not 200.
    std::string failure;

    // The seconds the round took, or nothing when an answer was not 200.
    std::optional<double> PostAll(int round) {
        std::atomic<bool> ok{true};
        std::mutex failureLock;
        std::vector<std::thread> threads;
        auto start = std::chrono::steady_clock::now();
        for (std::size_t c = 0; c < clients.size(); ++c) {
            threads.emplace_back([&, c] {
                for (int p = 0; p < each; ++p) {
                    std::string key =
                        tag + "-" + std::to_string(round) + "-" + std::to_string(c) + "-" + std::to_string(p);
                    auto res = clients[c]->Post("/api/feedback", {{"Idempotency-Key", key}}, bodies[c * each + p],
                                                "application/x-www-form-urlencoded");
                    if (!res || res->status != 200) {
                        std::lock_guard lock(failureLock);
                        if (ok.exchange(false))
                            failure = res ? "answered " + std::to_string(res->status) + " " + res->body
                                          : "no answer: " + httplib::to_string(res.error());
                    }
                }
                // The server gives each open connection a thread: one left
                // open when its share is done would hold that thread idle.
                clients[c]->stop();
            });
        }
        for (auto& t : threads) t.join();
        if (!ok) return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::string tag;
    int each = 0;
    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::vector<std::string> bodies;
};

// A server on any free loopback port, served by a thread of its own.
class Serving {
public:
    explicit Serving(httplib::Server& served, int boundPort) : server(served), port(boundPort) {
        thread = std::thread([this] { this->server.listen_after_bind(); });
    }
    ~Serving() {
        server.stop();
        thread.join();
    }
    int Port() const { return port; }

private:
    httplib::Server& server;
    int port;
    std::thread thread;
};

// The floor: the service's transport with a handler that only reads the body.
class EmptyServer {
public:
    EmptyServer() {
        feedback::FeedbackServer::ConfigureTransport(server, feedback::ServiceOptions().maxBody, DropLine);
        server.Post("/api/feedback",
                    [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
                        std::string body;
                        if (feedback::FeedbackServer::ReadBody(reader, res, body))
                            res.set_content(feedback::FeedbackServer::StoredBody(), "application/json");
                    });
        int port = server.bind_to_any_port("127.0.0.1");
        if (port < 0) return;
        feedback::FeedbackServer::WidenListenQueue(server);
        serving = std::make_unique<Serving>(server, port);
    }
    ~EmptyServer() { serving.reset(); }
    int Port() const { return serving ? serving->Port() : -1; }

private:
    httplib::Server server;
    std::unique_ptr<Serving> serving;
};

// The real feedback server on a store.
class StoreServer {
public:
    explicit StoreServer(feedback::FeedbackStore& store) {
        feedback::ServiceOptions options;
        options.port = 0;
        server = std::make_unique<feedback::FeedbackServer>(options, store, feedback::BearerToken(), DropLine);
        std::string error;
        if (server->Bind(error)) thread = std::thread([this] { server->Run(); });
    }
    ~StoreServer() {
        server->Stop();
        if (thread.joinable()) thread.join();
    }
    int Port() const { return server->Port(); }

private:
    std::unique_ptr<feedback::FeedbackServer> server;
    std::thread thread;
};

// Rounds against `ports` (timed), each followed by a round against each of
// `beside`, whose rate over the timed one's is the counter of its name.
void Measure(benchmark::State& state, const std::vector<int>& ports,
             const std::vector<std::pair<std::string, std::vector<int>>>& beside) {
    const int clientCount = static_cast<int>(state.range(0));
    Clients measured(ports, clientCount, "m");
    std::vector<Clients> others;
    for (std::size_t i = 0; i < beside.size(); ++i)
        others.emplace_back(beside[i].second, clientCount, "b" + std::to_string(i));
    std::vector<double> othersSeconds(beside.size(), 0.0);
    double seconds = 0;
    int round = 0;
    auto fail = [&](const Clients& which) { state.SkipWithError(which.failure.c_str()); };
    // Untimed: connecting, and the first syncs of a new database.
    if (!measured.PostAll(round)) return fail(measured);
    for (auto& other : others)
        if (!other.PostAll(round)) return fail(other);
    ++round;
    for (auto _ : state) {
        auto took = measured.PostAll(round);
        if (!took) return fail(measured);
        state.SetIterationTime(*took);
        seconds += *took;
        for (std::size_t i = 0; i < others.size(); ++i) {
            auto otherTook = others[i].PostAll(round);
            if (!otherTook) return fail(others[i]);
            othersSeconds[i] += *otherTook;
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * measured.Posts());
    for (std::size_t i = 0; i < beside.size(); ++i)
        state.counters[beside[i].first] = seconds > 0 ? othersSeconds[i] / seconds : 0.0;
}

void SqliteWithBatch(benchmark::State& state, std::size_t maxBatch) {
    TempFolder folder;
    feedback::SqliteFeedbackStore store((folder.dir / "feedback.db").string(), maxBatch);
    StoreServer server(store);
    EmptyServer empty;
    if (server.Port() < 0 || empty.Port() < 0) return state.SkipWithError("cannot bind");
    Measure(state, {server.Port()}, {{"xEmpty", {empty.Port()}}});
}

void BM_FeedbackSQLite(benchmark::State& state) { SqliteWithBatch(state, 64); }
BENCHMARK(BM_FeedbackSQLite)->ArgName("clients")->Arg(8)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FeedbackSQLiteOneCommitPerRecord(benchmark::State& state) { SqliteWithBatch(state, 1); }
BENCHMARK(BM_FeedbackSQLiteOneCommitPerRecord)
    ->ArgName("clients")
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The benchmark's own PostgreSQL server, started on first use, stopped at
// exit; nothing when it cannot be had (`why` then says why).
const testsupport::PostgresServer* Postgres(std::string& why) {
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
    why = holder.error;
    return holder.server ? &*holder.server : nullptr;
}

void PostgresInstances(benchmark::State& state, int instanceCount) {
    std::string why;
    const testsupport::PostgresServer* postgres = Postgres(why);
    if (!postgres) return state.SkipWithError(("no PostgreSQL: " + why).c_str());
    try {
        testsupport::PostgresDatabase database(*postgres);
        std::vector<std::unique_ptr<feedback::PostgresFeedbackStore>> stores;
        std::vector<std::unique_ptr<StoreServer>> servers;
        std::vector<int> ports;
        for (int i = 0; i < instanceCount; ++i) {
            stores.push_back(std::make_unique<feedback::PostgresFeedbackStore>(database.Uri()));
            servers.push_back(std::make_unique<StoreServer>(*stores.back()));
            if (servers.back()->Port() < 0) return state.SkipWithError("cannot bind");
            ports.push_back(servers.back()->Port());
        }
        EmptyServer empty;
        if (empty.Port() < 0) return state.SkipWithError("cannot bind");
        std::vector<std::pair<std::string, std::vector<int>>> beside{{"xEmpty", {empty.Port()}}};
        if (instanceCount > 1) beside.push_back({"xOneInstance", {ports[0]}});
        Measure(state, ports, beside);
        servers.clear();
        stores.clear();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_FeedbackPostgreSQL(benchmark::State& state) { PostgresInstances(state, 1); }
BENCHMARK(BM_FeedbackPostgreSQL)->ArgName("clients")->Arg(8)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FeedbackPostgreSQLTwoInstances(benchmark::State& state) { PostgresInstances(state, 2); }
BENCHMARK(BM_FeedbackPostgreSQLTwoInstances)
    ->ArgName("clients")
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
