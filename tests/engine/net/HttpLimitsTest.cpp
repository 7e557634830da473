/*
 * Checks that a request to a server that stalls or floods ends with an error, within bounds on
 * time and size. The servers are written on raw sockets so that they can send half a reply, an
 * endless one or none. BadServer acts out one Mode on its own thread, and the first test runs each
 * mode under tight HttpLimits; the second uses a one-shot server that announces a huge body. Both
 * step the engine in a bounded loop, so a request that hangs becomes a test failure instead of a
 * stuck run.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/runtime/Engine.h"

namespace {

// A loopback server that misbehaves in one of the ways a real one can.
class BadServer {
public:
    enum class Mode { StallAtConnect, StallAtHeaders, StallMidBody, EndlessBody };

    explicit BadServer(Mode behaviour) : mode(behaviour) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The port was left at 0, so bind picked a free one; getsockname writes it back into
        // address, which the fillers below also use to connect.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (mode == Mode::StallAtConnect) {
            // Never accepting, with the accept queue full: a new connection
            // gets no answer to its handshake.
            ::listen(listener, 0);
            // Non-blocking, so connect returns at once even when the queue is full. The sockets
            // stay open until the destructor, because closing them would free their places.
            for (int i = 0; i < 4; ++i) {
                int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
                fillers.push_back(filler);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // No thread is started in this mode, which is why the destructor asks whether it is
            // joinable.
            return;
        }
        ::listen(listener, 8);
        thread = std::thread([this] { Serve(); });
    }
    ~BadServer() {
        // The order matters: Serve leaves its loops only once stop is set, and the listener may be
        // closed only after the thread that polls it has ended.
        stop = true;
        if (thread.joinable()) thread.join();
        for (int fd : fillers) ::close(fd);
        ::close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/x"; }

private:
    void Serve() {
        pollfd waiting{listener, POLLIN, 0};
        // Polls in 20 ms slices so that stop is noticed even if no client comes; a plain accept
        // would block and the join would never return.
        while (!stop && ::poll(&waiting, 1, 20) <= 0) {}
        if (stop) return;
        int client = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        (void)::recv(client, buffer, sizeof buffer, 0);
        // Promises 1000 bytes, sends 10 and then keeps the connection open. StallAtHeaders has no
        // branch here: it goes straight to the waiting loop without sending anything.
        if (mode == Mode::StallMidBody) Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        if (mode == Mode::EndlessBody) {
            Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            // With no Content-Length the client cannot know the size beforehand and has to count.
            // The fifth chunk of 16 KiB makes 80 KiB, past the 64 KiB limit. The loop ends when
            // send fails or stop is set.
            const std::string chunk(16 * 1024, 'x');
            while (!stop && ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {}
        }
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(client);
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the whole test process.
    static void Send(int fd, const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    Mode mode;
    int listener = -1;
    int port = 0;
    std::vector<int> fillers;
    // Atomic because the test thread sets it while Serve reads it.
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Every request keeps to the client's bounds: a server that stalls at any
// point, or sends without end, ends the request with an error in bounded
// time, and the body never grows past the limit.
TEST(HttpLimits, StallsAndFloodsEndTheRequestWithAnError) {
    struct Case {
        BadServer::Mode mode;
        const char* name;
        const char* error; // null: either timeout
    };
    // "onnect" lacks its first letter so that it matches with either a capital or a small c.
    for (Case c : {Case{BadServer::Mode::StallAtConnect, "stall at connect", "onnect"},
                   Case{BadServer::Mode::StallAtHeaders, "stall at the headers", nullptr},
                   Case{BadServer::Mode::StallMidBody, "stall mid-body", nullptr},
                   Case{BadServer::Mode::EndlessBody, "endless body", "larger than 65536 bytes"}}) {
        SCOPED_TRACE(c.name);
        BadServer server(c.mode);
        engine::Engine engine;
        engine::HttpLimits limits;
        // The bounds are staggered, 0.3 s to connect, 1 s of low speed and 2 s in total, and 64 *
        // 1024 is the 65536 expected in the message.
        limits.connectTimeoutSeconds = 0.3;
        limits.totalTimeoutSeconds = 2;
        limits.lowSpeedSeconds = 1;
        limits.maxResponseBytes = 64 * 1024;
        engine.Http().SetLimits(limits);
        auto request = engine.Http().Get(server.Url());
        // At least ten seconds of real time, well beyond the 2 s total, so running out of rounds
        // means that the limits did not work.
        for (int i = 0; i < 5000 && !request->IsDone(); ++i) {
            engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(request->IsDone()) << "the request never ended";
        EXPECT_EQ(request->Outcome(), engine::HttpOutcome::ConnectionError);
        const std::string& error = request->Error();
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            // Whichever bound comes first: too slow, or the whole request's time.
            EXPECT_TRUE(error.find("too slow") != std::string::npos || error.find("timed out") != std::string::npos)
                << error;
        }
        // Holds on failure too: what was kept before the error must not exceed the limit.
        EXPECT_LE(request->Body().size(), limits.maxResponseBytes);
    }
}

TEST(HttpLimits, AnAnnouncedBodyPastTheLimitFailsBeforeItComes) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(listener, 4);
    std::thread server([listener] {
        int client = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        (void)::recv(client, buffer, sizeof buffer, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n";
        (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        // Keeps the connection open without sending any body, so the size error can only come from
        // the announced length.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(client);
    });
    engine::Engine engine;
    // No limits are set here, so the client's default has to lie below the announced 1000000000
    // bytes.
    auto request = engine.Http().Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/big");
    for (int i = 0; i < 2000 && !request->IsDone(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The thread uses the listener, so it is joined before the socket is closed.
    server.join();
    ::close(listener);
    EXPECT_EQ(request->Outcome(), engine::HttpOutcome::ConnectionError);
    EXPECT_NE(request->Error().find("larger than"), std::string::npos) << request->Error();
}

} // namespace
