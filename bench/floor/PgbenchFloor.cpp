/*
 * Measures how fast PostgreSQL takes single-row inserts when pgbench sends them. The constructor
 * makes the table over its own libpq connection and writes the script into a folder that must
 * already exist; Run then starts pgbench on that script, waits for it and reads the rate from its
 * report. Failures to connect, start or finish are thrown as std::runtime_error. Runs on one
 * folder share pgbench.out, so they must not overlap.
 */
#include "floor/PgbenchFloor.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace benchfeedback {
namespace {

// Time one Run gives pgbench before killing it, counted from just after the start.
constexpr std::chrono::seconds patience{60};

// The service's table and its insert, one row a transaction. The key is
// unique per transaction without a counter: the transaction's own id, which
// the insert takes anyway.
constexpr const char* table = "CREATE TABLE IF NOT EXISTS feedback_floor ("
                              " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                              " idempotency_key text UNIQUE,"
                              " received_at timestamptz NOT NULL,"
                              " record text NOT NULL)";
// pgbench sets client_id itself for each client; received_at and record come from the -D options
// in Run.
constexpr const char* script = "INSERT INTO feedback_floor (idempotency_key, received_at, record)"
                               " VALUES ('floor-' || :client_id || '-' || pg_current_xact_id(),"
                               " :received_at::timestamptz, :record)"
                               " ON CONFLICT (idempotency_key) DO NOTHING RETURNING idempotency_key;\n";

// A file that cannot be opened gives an empty string, in which After finds no label.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after `label` in pgbench's report, or -1.
double After(const std::string& report, const std::string& label) {
    std::size_t at = report.find(label);
    if (at == std::string::npos) return -1;
    // strtod skips leading spaces and stops at the first character that is not part of a number,
    // so "1000/1000" gives 1000.
    return std::strtod(report.c_str() + at + label.size(), nullptr);
}

} // namespace

PgbenchFloor::PgbenchFloor(Connection pgbench, std::string folder, const std::string& row, const std::string& at)
    : connection(std::move(pgbench)),
      dir(std::move(folder)),
      record(row),
      receivedAt(at) {
    const char* keywords[] = {"dbname", "password", nullptr};
    const char* values[] = {connection.uri.c_str(), connection.password.c_str(), nullptr};
    // The final 1 lets libpq accept a whole URI as dbname. The password follows it in the arrays
    // and so overrides one in the URI. The unique_ptr closes the connection on a throw as well.
    std::unique_ptr<PGconn, decltype(&PQfinish)> pg(PQconnectdbParams(keywords, values, 1), &PQfinish);
    if (PQstatus(pg.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("the floor cannot connect: ") + PQerrorMessage(pg.get()));
    // An existing table also counts as success, and its rows stay, so the table grows from run to
    // run.
    std::unique_ptr<PGresult, decltype(&PQclear)> made(PQexec(pg.get(), table), &PQclear);
    if (PQresultStatus(made.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("the floor cannot make its table: ") + PQresultErrorMessage(made.get()));
    // The temporary stream closes at the end of this statement, so the script is written out
    // before a Run reads it.
    std::ofstream(dir + "/floor.sql") << script;
}

double PgbenchFloor::Run(int clients, int threads, int perClient) const {
    // -n skips the vacuum of pgbench's own tables, which this script does not use. -t counts per
    // client, so 8 clients at 1000 make 8000 transactions.
    std::vector<std::string> args = {connection.program,
                                     "-n",
                                     "-M",
                                     "prepared",
                                     "-f",
                                     dir + "/floor.sql",
                                     "-D",
                                     "received_at=" + receivedAt,
                                     "-D",
                                     "record=" + record,
                                     "-c",
                                     std::to_string(clients),
                                     "-j",
                                     std::to_string(threads),
                                     "-t",
                                     std::to_string(perClient),
                                     connection.uri};
    // These pointers lead into the strings of args, which must not change until the child has
    // started.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The password by the environment, not on a command line others can read.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 11) != "PGPASSWORD=") environment.emplace_back(*e);
    // Added after an inherited value was left out, so the child sees one PGPASSWORD. The list must
    // not grow after this, as envp points into it.
    environment.push_back("PGPASSWORD=" + connection.password);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = dir + "/pgbench.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of stdout: stderr then joins the same file, and error messages end
    // up in the report.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    // Looks the program up in PATH and returns the error number itself instead of setting errno.
    int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot run " + connection.program);

    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Returns 0 while the child is still running; an interrupted call is simply tried again.
        pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) throw std::runtime_error("cannot wait for pgbench");
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            // Reaps the killed child, so no zombie remains and its output has ended before it is
            // read for the message.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            throw std::runtime_error("pgbench ran past " + std::to_string(patience.count()) + " s:\n" + Read(out));
        }
        // The pause delays only the noticing of the end; the rate is pgbench's own figure.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string report = Read(out);
    // Widened before multiplying, so the product is not computed in int.
    const long expected = static_cast<long>(clients) * perClient;
    const double done = After(report, "number of transactions actually processed: ");
    const double tps = After(report, "tps = ");
    // A clean exit is not enough: the count must match too. A missing label gives -1 and fails
    // here as well.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || done != static_cast<double>(expected) || tps <= 0)
        throw std::runtime_error("pgbench failed:\n" + report);
    return tps;
}

} // namespace benchfeedback
