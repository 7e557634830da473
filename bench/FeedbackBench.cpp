// Records stored per second by 8 clients posting at once to the real
// feedback server with SQLite, beside its floor: the same server set-up
// (transport, body reading, request log) whose handler stores nothing and
// answers the same. The difference is decoding, checking and the durable
// store. A third run stores with one commit per record, to show what the
// group commit buys. The database is in the temporary folder; on a tmpfs
// the sync costs nothing and the figures flatter the store.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "service/FeedbackServer.h"
#include "service/FeedbackStore.h"

namespace {

namespace fs = std::filesystem;

constexpr int clientCount = 8;
constexpr int postsPerClient = 100;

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
    std::string json = R"({"userId":"100001","userName":"test","sex":0,"mobile":"1000000001","email":")" + email +
                       R"(","content":"反馈内容","type":0,"area":"美国","subject":"subject","appId":"org.zavrel.game"})";
    return engine::HttpClient::FormEncode(json);
}

// Lines are built as in the service and dropped: stderr would be the cost.
void DropLine(const std::string&) {}

// Eight keep-alive clients, each posting its share with keys of its own;
// false when any answer is not 200.
class Clients {
public:
    explicit Clients(int port) {
        for (int c = 0; c < clientCount; ++c) {
            clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
            clients.back()->set_keep_alive(true);
            clients.back()->set_tcp_nodelay(true);
        }
        for (int c = 0; c < clientCount; ++c)
            for (int p = 0; p < postsPerClient; ++p) bodies.push_back(RecordBody(c, p));
    }
    // Why the last round failed: the first answer that was not 200.
    std::string failure;

    bool PostAll(int round) {
        std::atomic<bool> ok{true};
        std::mutex failureLock;
        std::vector<std::thread> threads;
        for (int c = 0; c < clientCount; ++c) {
            threads.emplace_back([&, c] {
                for (int p = 0; p < postsPerClient; ++p) {
                    std::string key = std::to_string(round) + "-" + std::to_string(c) + "-" + std::to_string(p);
                    auto res = clients[c]->Post("/api/feedback", {{"Idempotency-Key", key}},
                                                bodies[c * postsPerClient + p], "application/x-www-form-urlencoded");
                    if (!res || res->status != 200) {
                        std::lock_guard lock(failureLock);
                        if (ok.exchange(false))
                            failure = res ? "answered " + std::to_string(res->status) + " " + res->body
                                          : "no answer: " + httplib::to_string(res.error());
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        return ok;
    }

private:
    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::vector<std::string> bodies;
};

void RunRounds(benchmark::State& state, int port) {
    Clients clients(port);
    int round = 0;
    // Untimed: connecting, and the first sync of a new database.
    if (!clients.PostAll(round++)) {
        state.SkipWithError(clients.failure.c_str());
        return;
    }
    for (auto _ : state) {
        if (!clients.PostAll(round++)) {
            state.SkipWithError(clients.failure.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * clientCount * postsPerClient);
}

void StoredWithBatch(benchmark::State& state, std::size_t maxBatch) {
    TempFolder folder;
    feedback::FeedbackStore store((folder.dir / "feedback.db").string(), maxBatch);
    feedback::ServiceOptions options;
    options.port = 0;
    feedback::FeedbackServer server(options, store, feedback::BearerToken(), DropLine);
    std::string error;
    if (!server.Bind(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::thread serving([&] { server.Run(); });
    RunRounds(state, server.Port());
    server.Stop();
    serving.join();
}

void BM_FeedbackStored(benchmark::State& state) { StoredWithBatch(state, 64); }
BENCHMARK(BM_FeedbackStored)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeedbackStoredOneCommitPerRecord(benchmark::State& state) { StoredWithBatch(state, 1); }
BENCHMARK(BM_FeedbackStoredOneCommitPerRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeedbackEmptyHandler(benchmark::State& state) {
    httplib::Server server;
    feedback::FeedbackServer::ConfigureTransport(server, feedback::ServiceOptions().maxBody, DropLine);
    server.Post("/api/feedback",
                [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
                    std::string body;
                    if (feedback::FeedbackServer::ReadBody(reader, res, body))
                        res.set_content(feedback::FeedbackServer::StoredBody(), "application/json");
                });
    int port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) {
        state.SkipWithError("cannot bind");
        return;
    }
    feedback::FeedbackServer::WidenListenQueue(server);
    std::thread serving([&] { server.listen_after_bind(); });
    RunRounds(state, port);
    server.stop();
    serving.join();
}
BENCHMARK(BM_FeedbackEmptyHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
