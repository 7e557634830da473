// zavrel-feedback as operators run it: its own Debian package, its systemd
// unit, and two instances behind the shipped haproxy configuration. What is
// checked is what the build installs (the feedback component, staged with
// DESTDIR as the package is) and the package CPack makes of it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "support/FeedbackService.h"
#include "support/LoopbackPort.h"
#include "support/Shell.h"
#include "support/TestCertificate.h"
#include "support/TestPostgres.h"
#include "support/TestWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::DebContents;
using testsupport::DebField;
using testsupport::FeedbackServiceProcess;
using testsupport::Lines;
using testsupport::Quoted;
using testsupport::Shell;
using testsupport::TempDir;

constexpr const char* unitPath = "/lib/systemd/system/zavrel-feedback.service";

// The feedback component, installed under `root` as the package lays it out.
void StageTheService(const fs::path& root) {
    std::string out;
    ASSERT_EQ(Shell("DESTDIR=" + Quoted(root.string()) + " " + ZAVREL_CMAKE + " --install " + ZAVREL_BUILD_DIR +
                        " --component feedback --prefix /usr",
                    out),
              0)
        << out;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FeedbackPackage, TheGameAndTheServiceArePackagedApart) {
    TempDir out;
    const std::string cpack = (fs::path(ZAVREL_CMAKE).parent_path() / "cpack").string();
    std::string log;
    ASSERT_EQ(Shell(cpack + " --config " + ZAVREL_BUILD_DIR + "/CPackConfig.cmake -G DEB -B " + Quoted(out.path), log),
              0)
        << log;
    const std::string game = out.File("zavrel_0.1.0_amd64.deb"), service = out.File("zavrel-feedback_0.1.0_amd64.deb");
    ASSERT_TRUE(fs::is_regular_file(game)) << log;
    ASSERT_TRUE(fs::is_regular_file(service)) << log;

    const std::set<std::string> serviceFiles = DebContents(service);
    EXPECT_EQ(serviceFiles, (std::set<std::string>{
                                "/usr/sbin/zavrel-feedback", unitPath, "/etc/zavrel-feedback/zavrel-feedback.conf",
                                "/usr/share/man/man8/zavrel-feedback.8.gz", "/usr/share/doc/zavrel-feedback/copyright",
                                "/usr/share/doc/zavrel-feedback/changelog.gz",
                                "/usr/share/doc/zavrel-feedback/examples/haproxy.cfg"}));
    const std::set<std::string> gameFiles = DebContents(game);
    EXPECT_TRUE(gameFiles.count("/usr/games/zavrel"));
    EXPECT_TRUE(gameFiles.count("/usr/share/games/zavrel/Settings.json"));
    for (const auto& file : gameFiles)
        EXPECT_TRUE(file.find("feedback") == std::string::npos || file.rfind("/usr/share/games/zavrel/", 0) == 0)
            << "the game's package carries " << file;
    // The service's debugging symbols are kept, apart, under its build id.
    const std::string symbols = out.File("zavrel-feedback-dbgsym_0.1.0_amd64.ddeb");
    ASSERT_TRUE(fs::is_regular_file(symbols)) << log;
    EXPECT_EQ(DebField(symbols, "Package"), "zavrel-feedback-dbgsym\n");
    std::string notes;
    TempDir unpacked;
    ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(service) + " " + Quoted(unpacked.path) + " && readelf -n " +
                        Quoted(unpacked.File("usr/sbin/zavrel-feedback")),
                    notes),
              0)
        << notes;
    std::smatch id;
    ASSERT_TRUE(std::regex_search(notes, id, std::regex("Build ID: ([0-9a-f]{2})([0-9a-f]+)"))) << notes;
    EXPECT_TRUE(DebContents(symbols).count("/usr/lib/debug/.build-id/" + id[1].str() + "/" + id[2].str() + ".debug"));

    EXPECT_EQ(DebField(service, "Package"), "zavrel-feedback\n");
    // dpkg-shlibdeps found the libraries it links to.
    const std::string depends = DebField(service, "Depends");
    for (const char* library : {"libmicrohttpd12", "libpq5", "libsqlite3-0", "libgnutls30", "libc6"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // A summary and an extended description under it.
    EXPECT_GE(Lines(DebField(service, "Description")).size(), 3u);
    EXPECT_NE(DebField(game, "Depends").find("libcurl4"), std::string::npos);
    EXPECT_EQ(DebField(game, "Package"), "zavrel\n");

    // The configuration is the operator's once installed: an upgrade keeps
    // their edits.
    TempDir control;
    ASSERT_EQ(Shell("dpkg-deb -e " + Quoted(service) + " " + Quoted(control.path), log), 0) << log;
    EXPECT_EQ(control.Read("conffiles"), "/etc/zavrel-feedback/zavrel-feedback.conf\n");
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        EXPECT_EQ(Shell("sh -n " + Quoted(control.File(script)), log), 0) << script << ": " << log;
        EXPECT_EQ(fs::status(control.File(script)).permissions() & fs::perms::owner_exec, fs::perms::owner_exec)
            << script;
    }

    // Debian's own checks, on the package and its symbols: no error or
    // warning, and the binary hardened and without the compiler's notes. A
    // sanitized build leaves Debian's hardening flags off (fortify gets in
    // the sanitizers' way), so lintian's hardening tags would only say so.
    if (!ZAVREL_HARDENED) GTEST_SKIP() << "built without Debian's hardening flags (a sanitized build)";
    ASSERT_EQ(Shell("lintian --display-info --tag-display-limit 0 " + Quoted(service) + " " + Quoted(symbols), log), 0)
        << log;
    for (const auto& line : Lines(log)) {
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
        EXPECT_TRUE(line.find("hardening-") == std::string::npos &&
                    line.find("binary-has-unneeded-section") == std::string::npos)
            << line;
    }
}

// systemd-analyze checks the unit as installed, with the programs and units
// it names, without a running systemd: under a root holding the staged
// service and, copied in, the system's own units and the kill it reloads with.
TEST(FeedbackPackage, TheUnitPassesSystemdsChecks) {
    TempDir root;
    StageTheService(root.path);
    fs::create_directories(root.path / "usr/lib/systemd/system");
    fs::create_directories(root.path / "bin");
    fs::copy("/lib/systemd/system", root.path / "usr/lib/systemd/system",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::skip_existing);
    fs::copy_file("/bin/kill", root.path / "bin/kill");

    const std::string at = " --root=" + Quoted(root.path.string()) + " " + unitPath;
    std::string out;
    // It says what it ignores (an unknown key, a bad value) but still ends
    // with 0: any word from it is a fault. The manual page it names is looked
    // for under the root too.
    EXPECT_EQ(Shell("MANPATH=" + Quoted((root.path / "usr/share/man").string()) + " systemd-analyze verify" + at, out),
              0)
        << out;
    EXPECT_EQ(out, "");
    // The sandbox: exposure 1.2 of 10 as written; a lost setting or two
    // takes it past 1.5.
    EXPECT_EQ(Shell("systemd-analyze security --offline=yes --threshold=15" + at, out), 0) << out;

    const std::string unit = ReadFile(root.path / ("." + std::string(unitPath)));
    for (const char* line :
         {"DynamicUser=yes\n", "StateDirectory=zavrel-feedback\n", "LoadCredential=token:/etc/zavrel-feedback/token\n",
          "Restart=on-failure\n", "ExecReload=/bin/kill -HUP $MAINPID\n",
          "EnvironmentFile=/etc/zavrel-feedback/zavrel-feedback.conf\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    // The service reads the token from its credentials folder, and the
    // default database is in its state folder.
    EXPECT_NE(unit.find("--token-file=%d/token"), std::string::npos);
    EXPECT_NE(ReadFile(root.path / "etc/zavrel-feedback/zavrel-feedback.conf")
                  .find("--db=/var/lib/zavrel-feedback/feedback.db"),
              std::string::npos);
}

TEST(FeedbackPackage, TheManualPageNamesEveryOption) {
    TempDir root;
    StageTheService(root.path);
    std::string page, usage;
    ASSERT_EQ(Shell("gzip -dc " + Quoted((root.path / "usr/share/man/man8/zavrel-feedback.8.gz").string()), page), 0);
    ASSERT_EQ(Shell(Quoted(ZAVREL_FEEDBACK_BINARY) + " --help", usage), 0) << usage;
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) options.insert(it->str());
    ASSERT_GE(options.size(), 10u) << usage;
    // The bold lines that name options: ".B \-\-db" or ".BR \-V ", " \-\-version".
    std::set<std::string> named;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(' ') + 1));
        for (std::string word; words >> word;) named.insert(word);
    }
    for (const auto& name : options) {
        // roff writes each hyphen of an option as \-.
        const std::string roff = std::regex_replace(name, std::regex("-"), "\\-");
        EXPECT_TRUE(named.count(roff)) << name << " is not in the manual page";
    }
    std::string version;
    ASSERT_EQ(Shell(Quoted(ZAVREL_FEEDBACK_BINARY) + " --version", version), 0);
    // The page's header names the program as --version does.
    EXPECT_NE(page.find("\"" + version.substr(0, version.find('\n')) + "\""), std::string::npos) << version;
}

// A program run as a child, its output in a file; ended by its pid.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { End(); }

    bool Start(std::vector<std::string> argv, const std::vector<std::string>& extraEnvironment,
               const std::string& logFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> environment = extraEnvironment;
        for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) pid = 0;
        return failed == 0;
    }

    bool Running() {
        if (pid <= 0) return false;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            return false;
        }
        return true;
    }

    // SIGTERM, then SIGKILL past a few seconds.
    void End() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = 0;
    }

private:
    pid_t pid = 0;
};

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Each request line the service logged: the client, the trusted proxy it
// came through (if any), method, path and status.
struct Logged {
    std::string client, proxy, method, path, status;
};

std::vector<Logged> RequestsIn(const std::string& log) {
    std::vector<Logged> requests;
    for (const auto& line : Lines(log)) {
        std::istringstream in(line);
        std::string time, id;
        Logged request;
        if (!(in >> time >> request.client >> id)) continue;
        if (id == "via" && !(in >> request.proxy >> id)) continue;
        if (in >> request.method >> request.path >> request.status && request.path.rfind('/', 0) == 0)
            requests.push_back(request);
    }
    return requests;
}

// The end of a long log, for a failure's message.
std::string Tail(const std::string& log) {
    auto lines = Lines(log);
    std::string tail;
    for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
    return tail;
}

// haproxy's request lines that did not go plainly: a status other than 200
// or termination flags other than "----" (its log's format is httplog's).
std::string UnusualRequests(const std::string& log) {
    const std::regex request(R"( [0-9-]+/[0-9-]+/[0-9-]+/[0-9-]+/\+?[0-9-]+ (-?[0-9]+) [0-9]+ \S+ \S+ (\S{4}) )");
    std::string unusual;
    int count = 0;
    for (const auto& line : Lines(log)) {
        std::smatch m;
        if (!std::regex_search(line, m, request) || (m[1] == "200" && m[2] == "----")) continue;
        if (++count <= 60) unusual += line + "\n";
    }
    return std::to_string(count) + " unusual request lines in haproxy's log:\n" + unusual;
}

std::string Head(const std::string& log) {
    auto lines = Lines(log);
    std::string head;
    for (std::size_t i = 0; i < lines.size() && i < 40; ++i) head += lines[i] + "\n";
    return head;
}

int CountPosts(const std::string& log) {
    int posts = 0;
    for (const auto& r : RequestsIn(log)) posts += r.method == "POST" && r.path == "/api/feedback";
    return posts;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

constexpr const char* operatorToken = "op-deploy-31c4-token";

// Two instances on one PostgreSQL database behind haproxy with the shipped
// configuration, haproxy on its own https port. The instances listen on
// IPv6 loopback and the clients reach haproxy on IPv4 loopback, so the
// address an instance logs tells whether it took the client's from
// haproxy's X-Forwarded-For.
class FeedbackBehindHAProxyPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::TestDatabase();
        if (!database) return;
        dir.Write("token", std::string(operatorToken) + "\n");
        StageTheService(root.path);
        testsupport::WriteSelfSignedCertificate(dir.File("proxy.crt"), dir.File("proxy.key"));
        dir.Write("proxy.pem", dir.Read("proxy.crt") + dir.Read("proxy.key"));
    }

    std::vector<std::string> InstanceArgs(int port) const {
        return {"--listen",
                "[::1]:" + std::to_string(port),
                "--db",
                database->Uri(),
                "--token-file",
                dir.File("token"),
                "--trusted-proxy",
                "::1"};
    }

    // haproxy in the foreground, as the haproxy account it would drop to
    // is only for root: it runs as whoever runs the test.
    void StartHAProxy() {
        proxyPort = testsupport::FreeLoopbackPort(); // for haproxy to take
        const std::string config = (root.path / "usr/share/doc/zavrel-feedback/examples/haproxy.cfg").string();
        std::string out;
        ASSERT_EQ(Shell("haproxy -v", out), 0) << "haproxy is not installed: " << out;
        const passwd* account = ::getpwuid(::geteuid());
        const group* accountGroup = ::getgrgid(::getegid());
        ASSERT_TRUE(account && accountGroup);
        std::vector<std::string> environment{
            "ZAVREL_FEEDBACK_BIND=127.0.0.1:" + std::to_string(proxyPort),
            "ZAVREL_FEEDBACK_CERT=" + dir.File("proxy.pem"),
            "ZAVREL_FEEDBACK_SERVER1=::1:" + std::to_string(instances[0].Port()),
            "ZAVREL_FEEDBACK_SERVER2=::1:" + std::to_string(instances[1].Port()),
            "ZAVREL_FEEDBACK_LOG=stderr",
            std::string("ZAVREL_FEEDBACK_USER=") + account->pw_name,
            std::string("ZAVREL_FEEDBACK_GROUP=") + accountGroup->gr_name,
        };
        ASSERT_TRUE(haproxy.Start({"haproxy", "-db", "-f", config}, environment, dir.File("haproxy.log")));
        ASSERT_TRUE(WaitFor([&] { return Accepts(proxyPort) || !haproxy.Running(); }, std::chrono::seconds(10)) &&
                    haproxy.Running())
            << dir.Read("haproxy.log");
    }

    std::unique_ptr<testsupport::PostgresDatabase> database;
    TempDir dir, root;
    FeedbackServiceProcess instances[2];
    Child haproxy;
    int proxyPort = 0;
};

TEST_F(FeedbackBehindHAProxyPostgreSQLTest, AnInstanceKilledUnderLoadFailsNoRequest) {
    for (auto& instance : instances) ASSERT_TRUE(instance.Start(InstanceArgs(0))) << instance.Output();
    StartHAProxy();
    // Both in rotation: each has answered a health check.
    for (auto& instance : instances)
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const auto& r : RequestsIn(instance.Output()))
                    if (r.path == "/readyz" && r.status == "200") return true;
                return false;
            },
            std::chrono::seconds(10)))
            << instance.Output() << Tail(dir.Read("haproxy.log"));

    constexpr int clients = 8, mostEach = 5000;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::mutex lock;
    std::set<std::string> answeredKeys;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::SSLClient client("127.0.0.1", proxyPort);
            client.set_ca_cert_path(dir.File("proxy.crt").c_str());
            client.enable_server_certificate_verification(true);
            client.set_connection_timeout(10);
            client.set_read_timeout(60);
            for (int i = 0; i < mostEach && !stop; ++i) {
                const std::string key = "lb-" + std::to_string(c) + "-" + std::to_string(i);
                // Each post once, as a client that is never told to try again.
                // The forwarded-for it sends is not to be believed.
                auto res = client.Post(
                    "/api/feedback", {{"Idempotency-Key", key}, {"X-Forwarded-For", "198.51.100.7"}},
                    engine::HttpClient::FormEncode(testsupport::FeedbackRecordJson(key + "@mail.com").dump()),
                    "application/x-www-form-urlencoded");
                std::lock_guard guard(lock);
                if (res && res->status == 200 &&
                    (res->body == R"({"status":"stored"})" || res->body == R"({"status":"already stored"})")) {
                    answeredKeys.insert(key);
                    ++answered;
                } else {
                    failures.push_back(key + ": " +
                                       (res ? std::to_string(res->status) + " " + res->body
                                            : "no answer (" + httplib::to_string(res.error()) + ")"));
                }
            }
        });
    }

    // Under load, the first instance dies outright. Until haproxy's checks
    // find it down, what is sent to it is refused or cut off and tried on
    // the other; it comes back on its port and into rotation.
    const auto patience = std::chrono::seconds(30);
    auto saysHAProxy = [&](const char* what) {
        return dir.Read("haproxy.log").find(std::string("feedback_instances/instance1 is ") + what) !=
               std::string::npos;
    };
    EXPECT_TRUE(WaitFor([&] { return answered >= 300; }, patience));
    EXPECT_EQ(instances[0].Kill(), 128 + SIGKILL);
    const std::string killedLog = instances[0].Output();
    const int postsByTheKilled = CountPosts(killedLog);
    const int atKill = answered;
    EXPECT_TRUE(WaitFor([&] { return saysHAProxy("DOWN") && answered >= atKill + 300; }, patience))
        << Tail(dir.Read("haproxy.log"));
    const int port = instances[0].Port();
    EXPECT_TRUE(instances[0].Start(InstanceArgs(port))) << instances[0].Output();
    EXPECT_TRUE(WaitFor([&] { return saysHAProxy("UP") && CountPosts(instances[0].Output()) >= 100; }, patience))
        << Tail(instances[0].Output()) << Tail(dir.Read("haproxy.log"));
    stop = true;
    for (auto& t : threads) t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front() << "\n"
                                  << UnusualRequests(dir.Read("haproxy.log")) << Tail(dir.Read("haproxy.log"))
                                  << "the killed instance's end:\n"
                                  << Tail(killedLog) << "the restarted instance's start:\n"
                                  << Head(instances[0].Output());
    EXPECT_GT(postsByTheKilled, 0) << "the killed instance had taken no load";
    // Requests haproxy sent again elsewhere: its log marks them "+1" in the
    // retries field (the fifth of the connection counts).
    int redispatched = 0;
    for (const auto& line : Lines(dir.Read("haproxy.log")))
        redispatched += std::regex_search(line, std::regex(" [0-9]+/[0-9]+/[0-9]+/[0-9]+/\\+[0-9]+ "));
    EXPECT_GT(redispatched, 0) << "no request was caught by the kill";
    nlohmann::json list = testsupport::ListFeedback(instances[1].BaseUrl(), operatorToken);
    std::set<std::string> stored;
    for (const auto& row : list) stored.insert(row["key"].get<std::string>());
    EXPECT_EQ(stored.size(), list.size()) << "a record stored twice";
    EXPECT_EQ(stored, answeredKeys);

    // The instances logged the client's address from haproxy's
    // forwarded-for, not what the client claimed, and haproxy's beside it.
    for (auto& instance : instances) {
        int posts = 0;
        for (const auto& r : RequestsIn(instance.Output())) {
            if (r.method != "POST") continue;
            ++posts;
            EXPECT_EQ(r.client + " via " + r.proxy, "127.0.0.1 via ::1");
            if (r.client != "127.0.0.1" || r.proxy != "::1") break;
        }
        EXPECT_GT(posts, 0);
    }
}

} // namespace
