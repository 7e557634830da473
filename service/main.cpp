// zavrel-feedback: takes the game's feedback records and keeps them for the
// studio's operators.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "service/BearerToken.h"
#include "service/FeedbackServer.h"
#include "service/FeedbackStore.h"
#include "service/ServiceOptions.h"

namespace {

std::mutex stderrLock;

// One write per line, so lines from many threads never mix.
void WriteLine(const std::string& line) {
    std::string text = line + "\n";
    std::lock_guard lock(stderrLock);
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t done = ::write(STDERR_FILENO, data, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
}

void Say(const std::string& message) { WriteLine("zavrel-feedback: " + message); }

// Each connection, idle ones too, is a descriptor: the soft limit (often
// 1024) goes up to what the system allows this process.
void RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::atomic<bool> stopping{false};

int Serve(const feedback::ServiceOptions& options) {
    feedback::BearerToken token;
    if (!options.tokenFile.empty()) {
        std::string note;
        try {
            token = feedback::BearerToken::FromFile(options.tokenFile, note);
        } catch (const std::exception& e) {
            Say(e.what());
            return 1;
        }
        if (!note.empty()) Say(note + "; the listing is off");
    }

    // Signals are taken by one thread that stops the server or reloads its
    // secrets; every other thread (made from here on) has them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();

    std::unique_ptr<feedback::FeedbackStore> store;
    try {
        store = feedback::FeedbackStore::Open(options.dbPath, options.dbPool);
    } catch (const std::exception& e) {
        Say(e.what());
        return 1;
    }
    feedback::FeedbackServer server(options, *store, token, WriteLine);
    std::string error;
    if (!server.Bind(error)) {
        Say(error);
        return 1;
    }

    std::thread stopper([&] {
        for (;;) {
            int signal = 0;
            sigwait(&signals, &signal);
            if (signal == SIGHUP && !stopping) {
                Say("reloading on SIGHUP");
                server.Reload();
                continue;
            }
            if (!stopping) Say(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
            server.Stop();
            return;
        }
    });
    Say("listening on " + server.Address() + " (database " + store->Describe() + ", listing " +
        (token.Enabled() ? "on" : "off") + ")");
    bool served = server.Run();
    stopping = true;
    // Run also ends when the listening socket fails; wake the stopper then.
    // SIGTERM is blocked here and awaited by the stopper: this wakes it.
    pthread_kill(stopper.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    stopper.join();
    if (!served) {
        Say("the server stopped unexpectedly");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = feedback::ServiceOptions::Parse(args);
    if (!parsed.error.empty()) {
        std::cerr << "zavrel-feedback: " << parsed.error << "\n" << feedback::ServiceOptions::Usage();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << feedback::ServiceOptions::Usage();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "zavrel-feedback " ZAVREL_VERSION "\n";
        return 0;
    }
    return Serve(parsed.options);
}
