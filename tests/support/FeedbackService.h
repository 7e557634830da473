#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// The real zavrel-feedback program, run as a child process. Every wait is
// bounded so a hung program fails the test instead of stalling the suite.
class FeedbackServiceProcess {
public:
    static constexpr std::chrono::seconds patience{30};

    struct Exit {
        int code = -1; // the exit status, or 128 + the signal that ended it
        std::string out;
        std::string err;
    };

    // Runs the program with `args` to its end.
    static Exit RunToEnd(const std::vector<std::string>& args, std::vector<std::string> environment = {}) {
        Exit result;
        FeedbackServiceProcess process;
        process.SetEnvironment(std::move(environment));
        if (!process.Spawn(args)) return result;
        bool ended;
        {
            std::unique_lock lock(process.mutex);
            ended = process.changed.wait_for(lock, patience, [&] { return process.ended; });
        }
        if (!ended) ADD_FAILURE() << "zavrel-feedback did not end by itself; killing it";
        result.code = process.End(ended ? 0 : SIGKILL);
        std::lock_guard lock(process.mutex);
        result.out = process.out;
        result.err = process.err;
        return result;
    }

    FeedbackServiceProcess() = default;
    FeedbackServiceProcess(const FeedbackServiceProcess&) = delete;
    FeedbackServiceProcess& operator=(const FeedbackServiceProcess&) = delete;
    ~FeedbackServiceProcess() { Stop(); }

    // Starts the program and waits for the line that names the address it
    // listens on. False when it ends (or says nothing) first; Output() then
    // says why.
    bool Start(const std::vector<std::string>& args) {
        if (!Spawn(args)) return false;
        std::unique_lock lock(mutex);
        changed.wait_for(lock, patience, [&] { return ended || err.find("listening on ") != std::string::npos; });
        auto at = err.find("listening on ");
        if (at == std::string::npos) return false;
        std::size_t urlStart = at + 13;
        std::string rest = err.substr(urlStart, err.find_first_of(" \n", urlStart) - urlStart);
        baseUrl = rest;
        port = std::stoi(rest.substr(rest.rfind(':') + 1));
        return true;
    }

    // NAME=VALUE settings the program gets on top of this process's
    // environment, from the next start on.
    void SetEnvironment(std::vector<std::string> settings) { extraEnvironment = std::move(settings); }

    int Port() const { return port; }
    // "http://127.0.0.1:PORT".
    const std::string& BaseUrl() const { return baseUrl; }
    bool Running() const { return pid > 0; }
    // The running program's process id, for signals a test sends.
    pid_t Pid() const { return pid; }

    // Asks it to stop (SIGTERM) and returns its exit code.
    int Stop() { return End(SIGTERM); }
    // Kills it outright (SIGKILL), as a crash or an operator would.
    int Kill() { return End(SIGKILL); }

    // What it wrote to stderr so far.
    std::string Output() const {
        std::lock_guard lock(mutex);
        return err;
    }

private:
    bool Spawn(const std::vector<std::string>& args) {
        {
            std::lock_guard lock(mutex);
            out.clear();
            err.clear();
            ended = false;
        }
        int outPipe[2], errPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            ::close(outPipe[0]);
            ::close(outPipe[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        std::vector<std::string> all{ZAVREL_FEEDBACK_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = extraEnvironment;
        for (char** variable = environ; *variable; ++variable) {
            std::string_view entry(*variable);
            bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& set) {
                return entry.substr(0, entry.find('=') + 1) == std::string_view(set).substr(0, set.find('=') + 1);
            });
            if (!replaced) environment.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = 0;
        int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        if (failed != 0) {
            ::close(outPipe[0]);
            ::close(errPipe[0]);
            ADD_FAILURE() << "cannot start " << argv[0];
            return false;
        }
        pid = child;
        reader = std::thread([this, o = outPipe[0], e = errPipe[0]] { Read(o, e); });
        return true;
    }

    // Collects both outputs until the program closes them.
    void Read(int outFd, int errFd) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int open = 2;
        char buffer[4096];
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                    continue;
                }
                std::lock_guard lock(mutex);
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
                changed.notify_all();
            }
        }
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }

    // Waits for the child, sending `signalFirst` (if any) and SIGKILL past
    // the patience.
    int Reap(int signalFirst) {
        if (pid <= 0) return -1;
        if (signalFirst) ::kill(pid, signalFirst);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0) {
                status = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "zavrel-feedback did not end; killing it";
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = 0;
        if (status == -1) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int End(int signal) {
        int code = pid > 0 ? Reap(signal) : -1;
        if (reader.joinable()) reader.join();
        return code;
    }

    pid_t pid = 0;
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string out, err;
    bool ended = false;
    int port = 0;
    std::string baseUrl;
    std::vector<std::string> extraEnvironment;
};

// A feedback record as the game writes it.
inline nlohmann::ordered_json FeedbackRecordJson(const std::string& email) {
    return {{"userId", "100001"},   {"userName", "test"},        {"sex", 0},  {"mobile", "1000000001"},
            {"email", email},       {"content", "反馈内容"},     {"type", 0}, {"area", "美国"},
            {"subject", "subject"}, {"appId", "org.zavrel.game"}};
}

// Every stored row, oldest first, as one array: GET /api/feedback with the
// token, page after page. Null when a page is not answered 200.
inline nlohmann::json ListFeedback(const std::string& baseUrl, const std::string& token) {
    httplib::Client client(baseUrl);
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    nlohmann::json all = nlohmann::json::array();
    std::string after = "0";
    for (;;) {
        auto res = client.Get("/api/feedback?limit=1000&after=" + after, {{"Authorization", "Bearer " + token}});
        if (!res || res->status != 200) {
            ADD_FAILURE() << "listing failed: " << (res ? std::to_string(res->status) + " " + res->body : "no answer");
            return nullptr;
        }
        nlohmann::json page = nlohmann::json::parse(res->body);
        for (auto& row : page["records"]) all.push_back(std::move(row));
        if (page["next"].is_null()) return all;
        after = std::to_string(page["next"].get<long long>());
    }
}

} // namespace testsupport
