#pragma once
// A PostgreSQL server of the tests' (and the benchmark's) own: a new cluster
// in a folder under the temporary folder, on a free loopback port, with
// password logins only, stopped and removed after. The server will not run
// as root; as root its programs run as the `postgres` account that Debian's
// package makes. Nothing here depends on GoogleTest: failures throw
// std::runtime_error saying what went wrong, with the server's log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// Rows of text (null: SQL NULL) from one statement on a new connection.
using SqlRows = std::vector<std::vector<std::optional<std::string>>>;

inline SqlRows RunSql(const std::string& uri, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect for the test: ") + PQerrorMessage(connection.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()), &PQclear);
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
    SqlRows rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < PQnfields(result.get()); ++c)
            row.push_back(PQgetisnull(result.get(), r, c) ? std::nullopt
                                                          : std::optional<std::string>(PQgetvalue(result.get(), r, c)));
    }
    return rows;
}

class PostgresServer {
public:
    // The bootstrap superuser, for setting up, and the role the service
    // logs in as.
    static constexpr const char* adminRole = "zavrel_admin";
    static constexpr const char* serviceRole = "zavrel_service";

    int port = 0;
    // The folder holding the cluster (data/), its log and password file.
    std::string dir;
    std::string adminPassword;
    std::string servicePassword;

    // `durable`: every commit synced, as a real server does (the benchmark);
    // the tests, which never crash the server, run without the syncs.
    static PostgresServer Start(bool durable) {
        PostgresServer server;
        std::string pattern = (std::filesystem::temp_directory_path() / "zavrel-postgres-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for PostgreSQL");
        server.dir = pattern;
        try {
            server.Create(durable);
        } catch (...) {
            std::error_code ec;
            std::filesystem::remove_all(server.dir, ec);
            throw;
        }
        return server;
    }

    // Stops the server (a fast shutdown) and removes its folder.
    void Stop() {
        if (dir.empty()) return;
        RunAsServer({Program("pg_ctl"), "-D", Data(), "-m", "fast", "-w", "-t", "60", "stop"});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        dir.clear();
    }

    std::string AdminUri(const std::string& db = "postgres") const { return Uri(adminRole, adminPassword, db); }
    std::string ServiceUri(const std::string& db) const { return Uri(serviceRole, servicePassword, db); }
    // Without a password: it comes from somewhere else (PGPASSWORD, a
    // password file).
    std::string ServiceUriWithoutPassword(const std::string& db) const {
        return "postgresql://" + std::string(serviceRole) + "@127.0.0.1:" + std::to_string(port) + "/" + db;
    }

    bool Answers() const { return PQping(AdminUri().c_str()) == PQPING_OK; }

    // For another process of the same run (the test suite's shared server).
    void Save(const std::string& file) const {
        nlohmann::json state{
            {"dir", dir}, {"port", port}, {"adminPassword", adminPassword}, {"servicePassword", servicePassword}};
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot write " + file);
        std::string text = state.dump();
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written) throw std::runtime_error("cannot write " + file);
    }
    static std::optional<PostgresServer> Load(const std::string& file) {
        std::ifstream in(file);
        if (!in) return std::nullopt;
        nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
        if (!state.is_object()) return std::nullopt;
        PostgresServer server;
        server.dir = state.value("dir", "");
        server.port = state.value("port", 0);
        server.adminPassword = state.value("adminPassword", "");
        server.servicePassword = state.value("servicePassword", "");
        if (server.dir.empty() || server.port <= 0) return std::nullopt;
        return server;
    }

    // Where initdb and pg_ctl are: $ZAVREL_POSTGRES_BIN, else the newest of
    // Debian's versioned folders, else wherever PATH finds initdb.
    static std::string BinDir() {
        if (const char* set = std::getenv("ZAVREL_POSTGRES_BIN"); set && *set) return set;
        std::filesystem::path best;
        int bestVersion = -1;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            int version = std::atoi(entry.path().filename().c_str());
            if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "initdb")) {
                best = entry.path() / "bin";
                bestVersion = version;
            }
        }
        if (bestVersion >= 0) return best.string();
        if (const char* path = std::getenv("PATH")) {
            std::stringstream folders(path);
            for (std::string folder; std::getline(folders, folder, ':');)
                if (!folder.empty() && ::access((folder + "/initdb").c_str(), X_OK) == 0) return folder;
        }
        throw std::runtime_error(
            "PostgreSQL's server programs (initdb, pg_ctl) are not installed: scripts/setup.sh installs them");
    }

private:
    static std::string Uri(const std::string& role, const std::string& password, const std::string& db, int port) {
        return "postgresql://" + role + ":" + password + "@127.0.0.1:" + std::to_string(port) + "/" + db;
    }
    std::string Uri(const std::string& role, const std::string& password, const std::string& db) const {
        return Uri(role, password, db, port);
    }
    std::string Data() const { return dir + "/data"; }
    static std::string Program(const char* name) { return BinDir() + "/" + name; }

    static std::string RandomPassword() {
        std::random_device device;
        std::string text;
        for (int i = 0; i < 24; ++i) text += "0123456789abcdef"[device() % 16];
        return text;
    }

    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        if (port == 0) throw std::runtime_error("cannot find a free port for PostgreSQL");
        return port;
    }

    // The server's programs refuse to run as root.
    static bool AsRoot() { return ::geteuid() == 0; }

    // Runs a server program (as `postgres` when this is root) in the
    // cluster's folder, its output into `log`; its exit code.
    int RunAsServer(std::vector<std::string> args, const std::string& log = {}) const {
        if (AsRoot()) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string out = log.empty() ? dir + "/programs.log" : log;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        pid_t child = 0;
        int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error("cannot run " + args[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Tail(const std::string& file) const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
    }

    void Fail(const std::string& what) const {
        throw std::runtime_error(what + "\n" + Tail(dir + "/programs.log") + Tail(dir + "/server.log"));
    }

    void Create(bool durable) {
        adminPassword = RandomPassword();
        servicePassword = RandomPassword();
        { std::ofstream(dir + "/admin-password") << adminPassword << "\n"; }
        ::chmod((dir + "/admin-password").c_str(), 0600);
        if (AsRoot()) {
            passwd* account = ::getpwnam("postgres");
            if (!account)
                throw std::runtime_error(
                    "running as root, PostgreSQL needs the postgres account, which its package makes");
            for (const std::string& path : {dir, dir + "/admin-password"})
                if (::chown(path.c_str(), account->pw_uid, account->pw_gid) != 0)
                    throw std::runtime_error("cannot give " + path + " to postgres");
        }
        const std::string initdb = Program("initdb");
        if (RunAsServer({initdb, "-D", Data(), "-U", adminRole, "--pwfile=" + dir + "/admin-password", "-A",
                         "scram-sha-256", "-E", "UTF8", "--locale=C", "-N"}) != 0)
            Fail("initdb failed");

        std::string settings = "\nlisten_addresses = '127.0.0.1'\n"
                               "unix_socket_directories = ''\n"
                               "max_connections = 300\n"
                               "shared_buffers = 64MB\n";
        if (!durable) settings += "fsync = off\nfull_page_writes = off\n";
        for (int tries = 0;; ++tries) {
            port = FreePort();
            std::ofstream(Data() + "/postgresql.conf", std::ios::app) << settings << "port = " << port << "\n";
            if (RunAsServer({Program("pg_ctl"), "-D", Data(), "-l", dir + "/server.log", "-w", "-t", "60", "start"}) ==
                0)
                break;
            // Another program may have taken the port in between.
            if (tries == 4) Fail("the PostgreSQL server did not start");
        }
        try {
            RunSql(AdminUri(), "CREATE ROLE " + std::string(serviceRole) + " LOGIN PASSWORD '" + servicePassword + "'");
        } catch (...) {
            Stop();
            throw;
        }
    }
};

// A database of its own for one test, owned by the service's role, dropped
// (whoever is still connected) with the object.
class PostgresDatabase {
public:
    explicit PostgresDatabase(const PostgresServer& cluster, const std::string& encoding = "UTF8") : server(cluster) {
        static std::atomic<int> counter{0};
        name = "zavrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        RunSql(server.AdminUri(), "CREATE DATABASE " + name + " OWNER " + PostgresServer::serviceRole +
                                      " TEMPLATE template0 ENCODING '" + encoding + "' LC_COLLATE 'C' LC_CTYPE 'C'");
    }
    ~PostgresDatabase() {
        try {
            RunSql(server.AdminUri(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        } catch (...) {}
    }
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    // The service's URI, password included.
    std::string Uri() const { return server.ServiceUri(name); }
    // A statement as the superuser, in this database.
    SqlRows Sql(const std::string& sql) const { return RunSql(server.AdminUri(name), sql); }

    const PostgresServer& server;
    std::string name;
};

} // namespace testsupport
