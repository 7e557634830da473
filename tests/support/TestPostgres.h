#pragma once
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

} // namespace testsupport
