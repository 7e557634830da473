// How long one poll of the HTTP client takes with 50 requests whose servers
// stall at the connection (handshakes unanswered), beside its floor: 50
// requests to servers that took the connection and stall before answering,
// so both polls walk the same number of transfers. The counter max_poll_us
// is the longest single poll of the run; a frame must never wait on it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/Engine.h"

namespace {

constexpr int requestCount = 50;

// A listener on loopback; with `full`, its accept queue is filled first, so
// a new connection's handshake goes unanswered.
struct Listener {
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
    explicit Listener(bool full) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::listen(fd, full ? 0 : requestCount * 2);
        if (!full) return;
        for (int i = 0; i < 4; ++i) {
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Listener() {
        for (int f : fillers) ::close(f);
        ::close(fd);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/x"; }
};

void PollWith(benchmark::State& state, bool stallAtConnect) {
    engine::Log::SetEchoToStderr(false);
    Listener listener(stallAtConnect);
    engine::Engine engine;
    std::vector<engine::HttpRequestHandle> requests;
    for (int i = 0; i < requestCount; ++i) requests.push_back(engine.Http().Get(listener.Url()));
    // Past the first polls, which start the transfers.
    for (int i = 0; i < 5; ++i) engine.Http().Poll();
    double longest = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        engine.Http().Poll();
        longest = std::max(longest,
                           std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["max_poll_us"] = longest;
    state.counters["in_flight"] = static_cast<double>(engine.Http().ActiveCount());
}

void BM_HttpPollStalledAtConnect(benchmark::State& state) { PollWith(state, true); }
void BM_HttpPollStalledAfterConnect(benchmark::State& state) { PollWith(state, false); }
BENCHMARK(BM_HttpPollStalledAtConnect)->Iterations(2000);
BENCHMARK(BM_HttpPollStalledAfterConnect)->Iterations(2000);

} // namespace
