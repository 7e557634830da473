#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <ostream>
#include <string>

#include "support/PostgresServer.h"

namespace testsupport {

// The PostgreSQL server of this test run: the one CTest started for the
// suite (zavrel_test_postgres, whose state file is named at build time), or,
// when this program runs by itself, one started for this process and
// stopped at its end. Throws, saying why, when neither can be had: the
// tests that need it fail then, they never skip.
inline const PostgresServer& TestPostgres() {
    struct Holder {
        PostgresServer server;
        bool owned = false;
        Holder() {
            if (auto shared = PostgresServer::Load(ZAVREL_TEST_POSTGRES_STATE); shared && shared->Answers()) {
                server = *shared;
                return;
            }
            server = PostgresServer::Start(false);
            owned = true;
        }
        ~Holder() {
            if (owned) server.Stop();
        }
    };
    static Holder holder;
    return holder.server;
}

// A database of the test's own on that server; null when there is none, and
// the test has then failed fatally (its body does not run).
inline std::unique_ptr<PostgresDatabase> TestDatabase() {
    try {
        return std::make_unique<PostgresDatabase>(TestPostgres());
    } catch (const std::exception& e) {
        [&] { FAIL() << "no PostgreSQL for the test: " << e.what(); }();
        return nullptr;
    }
}

// The stores the service's tests run on each: a SQLite file, or a database
// of the test server.
enum class Store { SQLite, PostgreSQL };

inline void PrintTo(Store store, std::ostream* out) { *out << (store == Store::SQLite ? "SQLite" : "PostgreSQL"); }

} // namespace testsupport
