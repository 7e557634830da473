// zavrel_test_postgres start|stop STATE: the PostgreSQL server the test
// suite shares, started before the tests that need it and stopped after
// (CTest's fixture). STATE is the file that tells the tests where it is.
#include <iostream>
#include <string>

#include "support/PostgresServer.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
        std::cerr << "usage: zavrel_test_postgres start|stop STATE\n";
        return 2;
    }
    const std::string command = argv[1], state = argv[2];
    try {
        // One left by a run that was cut short is stopped either way.
        if (auto old = testsupport::PostgresServer::Load(state)) {
            old->Stop();
            std::remove(state.c_str());
        }
        if (command == "stop") return 0;
        auto server = testsupport::PostgresServer::Start(false);
        try {
            server.Save(state);
        } catch (...) {
            server.Stop();
            throw;
        }
        std::cout << "PostgreSQL for the tests on 127.0.0.1:" << server.port << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zavrel_test_postgres: " << e.what() << "\n";
        return 1;
    }
}
