// The floor of the feedback service on PostgreSQL: pgbench on the same
// server, each transaction one INSERT of a record-sized row with a key of
// its own into a table shaped like the service's, prepared once per
// connection as the service prepares its insert.
#pragma once
#include <string>

namespace benchfeedback {

class PgbenchFloor {
public:
    struct Connection {
        // The program, a postgresql:// URI without its password, and the password.
        std::string program;
        std::string uri;
        std::string password;
    };

    // Creates the table `feedback_floor` in the database and writes the
    // script into `dir`. `record` and `receivedAt` are what each row holds.
    // Throws std::runtime_error on failure.
    PgbenchFloor(Connection connection, std::string dir, const std::string& record, const std::string& receivedAt);

    // Runs pgbench with `clients` connections on `threads` threads, each
    // connection committing `perClient` transactions: its transactions per
    // second, connecting left out. Throws, with pgbench's output, when it
    // fails or runs past a minute.
    double Run(int clients, int threads, int perClient) const;

private:
    Connection connection;
    std::string dir;
    std::string record;
    std::string receivedAt;
};

} // namespace benchfeedback
