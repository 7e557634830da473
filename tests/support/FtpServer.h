#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// A real FTP server (pyftpdlib, tests/support/ftp_server.py) serving a
// folder read-only on a free loopback port, as a child process. It ends
// when this object goes, or by itself when this process dies and the pipe
// to it closes. Every wait is bounded so a stuck server fails the test.
class FtpServer {
public:
    struct Options {
        std::string user; // empty: anonymous logins
        std::string password;
        int cutAfterBytes = -1; // >= 0: every download breaks off after that many bytes
    };

    FtpServer(const std::string& root, const Options& options) { Start(root, options); }
    explicit FtpServer(const std::string& root) : FtpServer(root, Options{}) {}
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool Running() const { return port > 0; }
    int Port() const { return port; }
    // "ftp://127.0.0.1:PORT/" + path.
    std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port) + "/" + path; }
    const std::string& Output() const { return output; }

private:
    void Start(const std::string& root, const Options& options) {
        std::vector<std::string> args{ZAVREL_PYTHON3, std::string(ZAVREL_TEST_SUPPORT) + "/ftp_server.py", root};
        if (!options.user.empty()) args.insert(args.end(), {"--user", options.user, "--password", options.password});
        if (options.cutAfterBytes >= 0) args.insert(args.end(), {"--cut-after", std::to_string(options.cutAfterBytes)});
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes for the FTP server";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdinFd = in[1];
        if (failed != 0) {
            pid = 0;
            ::close(out[0]);
            ADD_FAILURE() << "cannot start " << argv[0];
            return;
        }
        // Its first line names the port.
        pollfd wait{out[0], POLLIN, 0};
        char buffer[256];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&wait, 1, 100) <= 0) continue;
            ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            output.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        if (output.rfind("port ", 0) == 0) port = std::stoi(output.substr(5));
        if (port <= 0) ADD_FAILURE() << "the FTP server did not start (is python3-pyftpdlib installed?): " << output;
    }

    void Stop() {
        if (stdinFd >= 0) ::close(stdinFd);
        stdinFd = -1;
        if (pid <= 0) return;
        // Closing its input ends it; a server that does not go is killed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = 0;
        port = 0;
    }

    pid_t pid = 0;
    int stdinFd = -1;
    int port = 0;
    std::string output;
};

} // namespace testsupport
