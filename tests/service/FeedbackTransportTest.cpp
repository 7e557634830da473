// zavrel-feedback's HTTP side as a hostile or careless client meets it:
// limits on every way of sending, slow and idle connections, the operators'
// endpoints, reloading on SIGHUP and the log's view of proxies. The store
// is a SQLite file; what is the stores' own is tested with them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "service/ProxyNetworks.h"
#include "support/FeedbackService.h"
#include "support/TestCertificate.h"
#include "support/TestWorld.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FeedbackRecordJson;
using testsupport::FeedbackServiceProcess;

constexpr const char* operatorToken = "op-transport-token";

std::string FormBody(const std::string& email) {
    return engine::HttpClient::FormEncode(FeedbackRecordJson(email).dump());
}

// A plain TCP connection to the service, for what no well-behaved client
// sends. Every wait is bounded.
class RawConnection {
public:
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawConnection() {
        if (fd >= 0) ::close(fd);
    }
    RawConnection(RawConnection&& other) noexcept : fd(other.fd) { other.fd = -1; }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Open() const { return fd >= 0; }

    // False once the service has closed or reset the connection.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Whether something (or the end) can be read within `wait`.
    bool Readable(std::chrono::milliseconds wait) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
    }

    // One whole answer (head and a Content-Length body), or what came
    // before the service closed the connection or `wait` ran out.
    std::string ReadAnswer(std::chrono::milliseconds wait = 5s) {
        auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto headEnd = buffer.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t length = 0;
                auto at = buffer.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) length = std::stoul(buffer.substr(at + 16));
                if (buffer.size() >= headEnd + 4 + length) {
                    std::string answer = buffer.substr(0, headEnd + 4 + length);
                    buffer.erase(0, answer.size());
                    return answer;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms || !Readable(left)) break;
            char chunk[4096];
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return std::exchange(buffer, {});
    }

    // Whether the service has closed the connection: the end of the stream
    // or a reset, within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait) {
        auto until = std::chrono::steady_clock::now() + wait;
        char chunk[4096];
        while (std::chrono::steady_clock::now() < until) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (!Readable(left)) return false;
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return true;
        }
        return false;
    }

    int fd = -1;

private:
    std::string buffer;
};

int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
}

std::string PostHead(std::size_t length, const std::string& extra = "") {
    return "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class FeedbackTransportTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> extra = {}) {
        dir.Write("token", std::string(operatorToken) + "\n");
        std::vector<std::string> args{"--listen",     "127.0.0.1:0",    "--db", dir.File("feedback.db"),
                                      "--token-file", dir.File("token")};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service.Start(args)) << service.Output();
    }
    httplib::Client Client() const {
        httplib::Client client(service.BaseUrl());
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        return client;
    }
    int Post(const std::string& email, const std::string& key) {
        auto res = Client().Post("/api/feedback", {{"Idempotency-Key", key}}, FormBody(email),
                                 "application/x-www-form-urlencoded");
        return res ? res->status : 0;
    }
    nlohmann::json List() { return testsupport::ListFeedback(service.BaseUrl(), operatorToken); }

    testsupport::TempDir dir;
    FeedbackServiceProcess service;
};

TEST_F(FeedbackTransportTest, EveryWayOfSendingTooMuchIsRefusedWithoutReadingIt) {
    Start();
    const std::string record = FormBody("player@mail.com");
    std::string manyHeaders;
    for (int i = 0; i < 101; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        int status;
    } cases[] = {
        // Only the head is sent: the answer must not wait for the body.
        {"a declared length over the limit", PostHead(10 * 1000 * 1000), "", 413},
        {"101 header fields", PostHead(record.size(), manyHeaders), record, 431},
        {"a 40 KiB head", PostHead(record.size(), "X-Filler: " + std::string(40 * 1024, 'a') + "\r\n"), record, 431},
        {"a record with a NUL and more after it", PostHead(record.size() + 9), record + "%00%7Bjunk", 400},
        {"an empty Idempotency-Key", PostHead(record.size(), "Idempotency-Key: \r\n"), record, 400},
        {"two Idempotency-Keys", PostHead(record.size(), "Idempotency-Key: a\r\nIdempotency-Key: b\r\n"), record, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(service.Port());
        ASSERT_TRUE(connection.Open());
        connection.Send(c.head + c.body);
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(StatusOf(answer), c.status) << answer;
    }

    // A chunked body is counted as it comes: past 64 KiB the answer is 413
    // although the body never ends.
    RawConnection chunked(service.Port());
    ASSERT_TRUE(chunked.Send("POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"));
    std::string piece = "2000\r\n" + std::string(0x2000, 'a') + "\r\n";
    std::size_t sent = 0;
    while (sent < 1024 * 1024 && !chunked.Readable(0ms) && chunked.Send(piece)) {
        sent += 0x2000;
        if (sent > 64 * 1024) std::this_thread::sleep_for(1ms);
    }
    std::string answer = chunked.ReadAnswer();
    EXPECT_EQ(StatusOf(answer), 413) << answer;
    EXPECT_LT(sent, 1024u * 1024) << "the service read the whole body before answering";
    EXPECT_TRUE(chunked.ClosedWithin(5s));

    // Nothing of it was stored, and the service goes on.
    EXPECT_EQ(Post("after@mail.com", "after"), 200);
    nlohmann::json stored = List();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["key"], "after");
}

TEST_F(FeedbackTransportTest, TheListingIsPagedAndTheOperatorsEndpointsAnswer) {
    Start();
    for (int i = 0; i < 7; ++i) ASSERT_EQ(Post("p" + std::to_string(i) + "@mail.com", "k" + std::to_string(i)), 200);

    httplib::Headers auth{{"Authorization", std::string("Bearer ") + operatorToken}};
    std::vector<std::string> keys;
    std::string after = "0";
    int pages = 0;
    for (; pages < 10; ++pages) {
        auto res = Client().Get("/api/feedback?limit=3&after=" + after, auth);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        auto page = nlohmann::json::parse(res->body);
        ASSERT_LE(page["records"].size(), 3u);
        for (const auto& row : page["records"]) keys.push_back(row["key"]);
        if (page["next"].is_null()) break;
        EXPECT_EQ(page["next"], page["records"].back()["id"]);
        after = std::to_string(page["next"].get<long long>());
    }
    EXPECT_EQ(pages, 2) << "3 + 3 + 1 records";
    EXPECT_EQ(keys, (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4", "k5", "k6"}));
    auto first = nlohmann::json::parse(Client().Get("/api/feedback", auth)->body);
    EXPECT_EQ(first["records"].size(), 7u) << "the default page holds them all";
    EXPECT_TRUE(first["next"].is_null());

    struct Case {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/healthz", 200},
        {"GET", "/readyz", 200},
        {"GET", "/api/feedback?limit=0", 400},
        {"GET", "/api/feedback?limit=1001", 400},
        {"GET", "/api/feedback?after=-1", 400},
        {"GET", "/api/feedback?after=ten", 400},
        {"DELETE", "/api/feedback", 405},
        {"POST", "/healthz", 405},
        {"GET", "/api/other", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto res = std::string(c.method) == "GET"      ? Client().Get(c.path, auth)
                   : std::string(c.method) == "DELETE" ? Client().Delete(c.path, auth)
                                                       : Client().Post(c.path, auth, "", "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        if (c.status == 405) {
            EXPECT_TRUE(res->has_header("Allow"));
        }
        EXPECT_EQ(res->get_header_value("X-Request-Id").size(), 16u);
    }
}

// The certificate the service shows a new TLS client, as PEM.
std::string PresentedCertificate(int port) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    RawConnection connection(port);
    std::string pem;
    SSL_set_fd(ssl, connection.fd);
    if (SSL_connect(ssl) == 1) {
        if (X509* peer = SSL_get1_peer_certificate(ssl)) {
            BIO* out = BIO_new(BIO_s_mem());
            PEM_write_bio_X509(out, peer);
            char* data = nullptr;
            long length = BIO_get_mem_data(out, &data);
            pem.assign(data, static_cast<std::size_t>(length));
            BIO_free(out);
            X509_free(peer);
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    return pem;
}

TEST_F(FeedbackTransportTest, SighupRereadsTheTokenAndTheCertificateKeepingConnections) {
    Start();
    RawConnection kept(service.Port());
    auto listWith = [&](RawConnection& on, const std::string& token) {
        on.Send("GET /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n");
        return StatusOf(on.ReadAnswer());
    };
    ASSERT_EQ(listWith(kept, operatorToken), 200);

    dir.Write("token", "the-new-token\n");
    ::kill(service.Pid(), SIGHUP);
    // The reload is logged once done.
    for (int i = 0; i < 500 && service.Output().find("token file read") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(listWith(kept, operatorToken), 401) << "on the connection opened before";
    EXPECT_EQ(listWith(kept, "the-new-token"), 200);
    // A token file that cannot be read keeps the token in use.
    std::filesystem::remove(dir.File("token"));
    std::filesystem::create_directory(dir.File("token"));
    ::kill(service.Pid(), SIGHUP);
    for (int i = 0; i < 500 && service.Output().find("the token in use stays") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(listWith(kept, "the-new-token"), 200) << service.Output();
    EXPECT_EQ(service.Stop(), 0);

    // The certificate: new handshakes get the new one.
    testsupport::WriteSelfSignedCertificate(dir.File("a.pem"), dir.File("a.key"));
    testsupport::WriteSelfSignedCertificate(dir.File("b.pem"), dir.File("b.key"));
    std::filesystem::copy_file(dir.File("a.pem"), dir.File("server.pem"));
    std::filesystem::copy_file(dir.File("a.key"), dir.File("server.key"));
    std::filesystem::remove(dir.File("token"));
    Start({"--cert", dir.File("server.pem"), "--key", dir.File("server.key")});
    EXPECT_EQ(PresentedCertificate(service.Port()), dir.Read("a.pem"));
    auto copyOptions = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(dir.File("b.pem"), dir.File("server.pem"), copyOptions);
    std::filesystem::copy_file(dir.File("b.key"), dir.File("server.key"), copyOptions);
    ::kill(service.Pid(), SIGHUP);
    for (int i = 0; i < 500 && service.Output().find("certificate read") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(PresentedCertificate(service.Port()), dir.Read("b.pem"));
    // A key that is not the certificate's keeps the pair in use.
    std::filesystem::copy_file(dir.File("a.key"), dir.File("server.key"), copyOptions);
    ::kill(service.Pid(), SIGHUP);
    for (int i = 0; i < 500 && service.Output().find("the certificate in use stays") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(PresentedCertificate(service.Port()), dir.Read("b.pem")) << service.Output();
}

TEST(FeedbackProxyNetworks, TheClientIsTheFirstHopThatIsNotATrustedProxy) {
    feedback::ProxyNetworks trusted;
    ASSERT_TRUE(trusted.Add("127.0.0.0/8"));
    ASSERT_TRUE(trusted.Add("198.18.0.0/16"));
    ASSERT_TRUE(trusted.Add("fd00::/8"));
    for (const char* wrong :
         {"198.18.0.0/33", "::1/129", "198.18.0.0/", "198.18.0/15", "proxy.example", "", "1.2.3.4/x"})
        EXPECT_FALSE(feedback::ProxyNetworks().Add(wrong)) << wrong;
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    } cases[] = {
        {"203.0.113.9", "198.51.100.1", "203.0.113.9"}, // not a proxy of ours: its header is not believed
        {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
        {"127.0.0.1", "198.51.100.1, 198.18.200.3", "198.51.100.1"},
        {"127.0.0.1", "198.51.100.1, 198.19.0.1", "198.19.0.1"}, // outside 198.18/16: the walk stops there
        {"127.0.0.1", "spoofed, 198.51.100.1", "198.51.100.1"},
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "garbage", "127.0.0.1"},
        {"127.0.0.1", "[2001:db8::1]", "2001:db8::1"},
        {"fd12::1", "2001:db8::7", "2001:db8::7"},
        {"::ffff:127.0.0.1", "198.51.100.1", "198.51.100.1"}, // IPv4 reached over IPv6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " with " + c.forwarded);
        auto peer = feedback::ProxyNetworks::Parse(c.peer);
        ASSERT_TRUE(peer);
        EXPECT_EQ(feedback::ProxyNetworks::Text(trusted.Client(*peer, c.forwarded)), c.client);
    }
}

TEST_F(FeedbackTransportTest, TheLogNamesThePeerAndBelievesForwardingOnlyFromATrustedProxy) {
    for (bool proxied : {false, true}) {
        SCOPED_TRACE(proxied ? "behind a trusted proxy" : "reached directly");
        if (proxied) Start({"--trusted-proxy", "127.0.0.0/8"});
        else Start();
        auto res =
            Client().Post("/api/feedback", {{"X-Forwarded-For", "198.51.100.23"}, {"X-Request-Id", "from-the-proxy-1"}},
                          FormBody("a@mail.com"), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("X-Request-Id") == "from-the-proxy-1", proxied);
        ASSERT_EQ(service.Stop(), 0);
        std::string log = service.Output();
        if (proxied) {
            EXPECT_NE(log.find(" 198.51.100.23 via 127.0.0.1 from-the-proxy-1 POST /api/feedback 200 "),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(log.find("198.51.100.23"), std::string::npos) << log;
            EXPECT_EQ(log.find("from-the-proxy-1"), std::string::npos) << log;
            EXPECT_NE(log.find(" 127.0.0.1 " + res->get_header_value("X-Request-Id") + " POST /api/feedback 200 "),
                      std::string::npos)
                << log;
        }
        std::filesystem::remove(dir.File("feedback.db"));
    }
}

// Held connections: half idle, half sending their head a byte a second.
class HeldConnections {
public:
    HeldConnections(int port, int idle, int slow) {
        for (int i = 0; i < idle + slow; ++i) {
            RawConnection connection(port);
            if (!connection.Open()) break;
            (i < idle ? idleOnes : slowOnes).push_back(std::move(connection));
        }
        dribbler = std::thread([this] {
            const std::string head = PostHead(100);
            for (std::size_t at = 0; !stop && at < head.size(); ++at) {
                for (RawConnection& connection : slowOnes) connection.Send(head.substr(at, 1));
                for (int i = 0; i < 100 && !stop; ++i) std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~HeldConnections() {
        stop = true;
        dribbler.join();
    }
    std::size_t Count() const { return idleOnes.size() + slowOnes.size(); }
    // How many of them the service has closed, looking for up to `wait`.
    std::size_t ClosedBy(std::chrono::steady_clock::time_point until) {
        std::size_t closed = 0;
        for (auto* group : {&idleOnes, &slowOnes})
            for (RawConnection& connection : *group) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (connection.ClosedWithin(std::max(left, 0ms))) ++closed;
            }
        return closed;
    }

private:
    std::vector<RawConnection> idleOnes, slowOnes;
    std::atomic<bool> stop{false};
    std::thread dribbler;
};

void RaiseFileLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(FeedbackTransportTest, SlowAndIdleConnectionsNeitherStarveOthersNorStayForEver) {
    RaiseFileLimit();
    Start({"--head-timeout", "3", "--workers", "8"});
    auto opened = std::chrono::steady_clock::now();
    HeldConnections held(service.Port(), 1000, 1000);
    ASSERT_EQ(held.Count(), 2000u);

    // Far more held connections than workers, yet every post is answered.
    httplib::Client client = Client();
    client.set_keep_alive(true);
    for (int i = 0; i < 100; ++i) {
        auto res = client.Post("/api/feedback", {{"Idempotency-Key", "normal-" + std::to_string(i)}},
                               FormBody("n" + std::to_string(i) + "@mail.com"), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << "post " << i << ": " << httplib::to_string(res.error());
        ASSERT_EQ(res->status, 200);
    }
    // The head's deadline ends every held one (the slow ones have sent only
    // part of theirs), with some slack for a loaded machine.
    EXPECT_EQ(held.ClosedBy(opened + 15s), held.Count());
    EXPECT_EQ(List().size(), 100u);
}

TEST_F(FeedbackTransportTest, TlsHandshakesThatNeverStartAreCutAtTheHeadDeadline) {
    testsupport::WriteSelfSignedCertificate(dir.File("server.pem"), dir.File("server.key"));
    Start({"--head-timeout", "2", "--cert", dir.File("server.pem"), "--key", dir.File("server.key")});
    auto opened = std::chrono::steady_clock::now();
    std::vector<RawConnection> silent;
    for (int i = 0; i < 50; ++i) silent.emplace_back(service.Port());

    httplib::SSLClient tls("127.0.0.1", service.Port());
    tls.enable_server_certificate_verification(false);
    tls.set_connection_timeout(10);
    tls.set_read_timeout(10);
    auto res = tls.Post("/api/feedback", FormBody("tls@mail.com"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);

    for (RawConnection& connection : silent) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(opened + 12s - std::chrono::steady_clock::now());
        EXPECT_TRUE(connection.ClosedWithin(std::max(left, 0ms)));
    }
}

} // namespace
