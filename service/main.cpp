// zavrel-feedback: takes the game's feedback records and keeps them for the
// studio's operators.
#include <pthread.h>
#include <unistd.h>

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

    // Signals are taken by one thread that stops the server; every other
    // thread (made from here on) has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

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
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal) Say(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        server.Stop();
    });
    Say("listening on " + server.Address() + " (database " + store->Describe() + ", listing " +
        (token.Enabled() ? "on" : "off") + ")");
    bool served = server.Run();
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
    return Serve(parsed.options);
}
