// zavrel-feedback on PostgreSQL, for what only a shared database has:
// several instances on one database, the schema set up at start, where the
// password comes from, lost connections and the pool's bound. The real
// program against the test PostgreSQL server; what both stores do is in
// FeedbackServiceTest.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "support/FeedbackService.h"
#include "support/LoopbackPort.h"
#include "support/TestPostgres.h"
#include "support/TestWorld.h"

namespace {

using testsupport::FeedbackRecordJson;
using testsupport::FeedbackServiceProcess;
using testsupport::PostgresDatabase;
using testsupport::PostgresServer;

constexpr const char* formType = "application/x-www-form-urlencoded";
constexpr const char* operatorToken = "op-5b1d77e0-token";

std::string FormBody(const nlohmann::ordered_json& record) { return engine::HttpClient::FormEncode(record.dump()); }

httplib::Client ClientOf(const FeedbackServiceProcess& instance) {
    httplib::Client client(instance.BaseUrl());
    client.set_connection_timeout(10);
    client.set_read_timeout(20);
    return client;
}

httplib::Result Post(httplib::Client& client, const std::string& key, const std::string& email) {
    return client.Post("/api/feedback", {{"Idempotency-Key", key}}, FormBody(FeedbackRecordJson(email)), formType);
}

std::set<std::string> KeysOf(const nlohmann::json& list) {
    std::set<std::string> keys;
    for (const auto& row : list) keys.insert(row["key"].get<std::string>());
    return keys;
}

class FeedbackPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = testsupport::TestDatabase();
        if (!database) return;
        dir.Write("token", std::string(operatorToken) + "\n");
    }

    const PostgresServer& Server() const { return database->server; }

    std::vector<std::string> Args(const std::string& db, std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db", db, "--token-file", dir.File("token")};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // `count` instances on the test's database, all started at once;
    // `whileStarting` runs meanwhile.
    void StartInstances(int count, std::vector<std::string> extra = {},
                        const std::function<void()>& whileStarting = {}) {
        instances.clear();
        for (int i = 0; i < count; ++i) instances.push_back(std::make_unique<FeedbackServiceProcess>());
        std::vector<char> started(static_cast<std::size_t>(count), 0);
        std::vector<std::thread> starting;
        for (int i = 0; i < count; ++i)
            starting.emplace_back([&, i] { started[i] = instances[i]->Start(Args(database->Uri(), extra)); });
        if (whileStarting) whileStarting();
        for (auto& t : starting) t.join();
        for (int i = 0; i < count; ++i) ASSERT_TRUE(started[i]) << "instance " << i << ":\n" << instances[i]->Output();
    }

    nlohmann::json List(int instance) {
        return testsupport::ListFeedback(instances[instance]->BaseUrl(), operatorToken);
    }

    // The server ends every connection the service has to the database, as
    // a restart or a failover would.
    void DropTheServiceConnections() {
        testsupport::RunSql(Server().AdminUri(),
                            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                database->name + "' AND application_name = 'zavrel-feedback'");
    }

    testsupport::TempDir dir;
    std::unique_ptr<PostgresDatabase> database;
    std::vector<std::unique_ptr<FeedbackServiceProcess>> instances;
};

TEST_F(FeedbackPostgreSQLTest, InstancesStartingTogetherSetUpTheSchemaOnce) {
    constexpr int count = 4;
    // A transaction of the test's holds the version table's name until all
    // four are waiting, so that they truly set up the schema together.
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(Server().AdminUri(database->name).c_str()),
                                                        &PQfinish);
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK) << PQerrorMessage(holder.get());
    auto exec = [&](const char* sql) {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(holder.get(), sql), &PQclear);
        EXPECT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(holder.get());
    };
    exec("BEGIN");
    exec("CREATE TABLE feedback_schema_version (version integer NOT NULL)");
    StartInstances(count, {}, [&] {
        const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database->name +
                                    "' AND application_name = 'zavrel-feedback' AND wait_event_type = 'Lock'";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::stoi(*database->Sql(waiting)[0][0]) < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the instances did not all wait for the schema";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        exec("ROLLBACK");
    });
    auto version = database->Sql("SELECT version FROM feedback_schema_version");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0][0], "1");
    for (int i = 0; i < count; ++i) {
        auto client = ClientOf(*instances[i]);
        auto res = Post(client, "start-" + std::to_string(i), "p" + std::to_string(i) + "@mail.com");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
    // A restart finds the schema as it is and the records in it.
    EXPECT_EQ(instances[0]->Stop(), 0);
    ASSERT_TRUE(instances[0]->Start(Args(database->Uri()))) << instances[0]->Output();
    EXPECT_EQ(KeysOf(List(0)), (std::set<std::string>{"start-0", "start-1", "start-2", "start-3"}));
    EXPECT_EQ(database->Sql("SELECT version FROM feedback_schema_version").size(), 1u);
}

TEST_F(FeedbackPostgreSQLTest, TheSameRequestSentToTwoInstancesIsStoredOnce) {
    StartInstances(2);
    constexpr int keys = 30;
    struct Answer {
        int status = -1;
        std::string body;
    };
    std::vector<Answer> answers[2] = {std::vector<Answer>(keys), std::vector<Answer>(keys)};
    std::atomic<int> ready{0};
    std::vector<std::thread> senders;
    for (int which = 0; which < 2; ++which) {
        senders.emplace_back([&, which] {
            auto client = ClientOf(*instances[which]);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            // Both send the same keys in the same order, racing each other.
            for (int k = 0; k < keys; ++k) {
                auto res = Post(client, "same-" + std::to_string(k), "p" + std::to_string(k) + "@mail.com");
                if (res) answers[which][k] = {res->status, res->body};
            }
        });
    }
    for (auto& t : senders) t.join();

    for (int k = 0; k < keys; ++k) {
        SCOPED_TRACE("key same-" + std::to_string(k));
        EXPECT_EQ(answers[0][k].status, 200) << answers[0][k].body;
        EXPECT_EQ(answers[1][k].status, 200) << answers[1][k].body;
        std::multiset<std::string> bodies{answers[0][k].body, answers[1][k].body};
        EXPECT_EQ(bodies, (std::multiset<std::string>{R"({"status":"stored"})", R"({"status":"already stored"})"}));
    }
    nlohmann::json list = List(1);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(keys));
    EXPECT_EQ(KeysOf(list).size(), static_cast<std::size_t>(keys));
    // The same key with another record, at the instance that did not store
    // it, is still the other record.
    for (int which = 0; which < 2; ++which) {
        auto client = ClientOf(*instances[which]);
        auto res = Post(client, "same-0", "someone.else@mail.com");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 409) << res->body;
    }
}

TEST_F(FeedbackPostgreSQLTest, KillingOneInstanceLosesNothingItAnswered) {
    StartInstances(2);
    constexpr int clients = 6, each = 40;
    std::mutex lock;
    std::map<std::string, int> answeredBy;
    std::vector<std::string> refused;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client to[2] = {ClientOf(*instances[0]), ClientOf(*instances[1])};
            for (int i = 0; i < each; ++i) {
                const std::string key = "c" + std::to_string(c) + "-" + std::to_string(i);
                const std::string email = key + "@mail.com";
                // As the game's outbox does, behind a balancer: the same key
                // again until an instance takes it.
                int which = (c + i) % 2;
                bool taken = false;
                for (int attempt = 0; attempt < 6 && !taken; ++attempt, which = 1 - which) {
                    auto res = Post(to[which], key, email);
                    if (!res) continue;
                    std::lock_guard guard(lock);
                    if (res->status == 200) {
                        answeredBy[key] = which;
                        taken = true;
                    } else if (res->status != 503) {
                        refused.push_back(key + ": " + std::to_string(res->status) + " " + res->body);
                        break;
                    }
                }
                if (taken) ++answered;
            }
        });
    }
    // Midway, the first instance dies without a chance to finish anything.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered < clients * each / 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(instances[0]->Kill(), 128 + SIGKILL);
    for (auto& t : threads) t.join();

    EXPECT_TRUE(refused.empty()) << refused.front();
    int byTheKilled = 0;
    for (const auto& [key, which] : answeredBy) byTheKilled += which == 0;
    EXPECT_GT(byTheKilled, 0);
    nlohmann::json list = List(1);
    std::set<std::string> stored = KeysOf(list);
    // Each row once: no record stored twice over the retries.
    EXPECT_EQ(stored.size(), list.size());
    for (const auto& [key, which] : answeredBy)
        EXPECT_TRUE(stored.count(key)) << key << " was answered 200 by instance " << which;
    EXPECT_EQ(answeredBy.size(), static_cast<std::size_t>(clients * each));
}

TEST_F(FeedbackPostgreSQLTest, ALostConnectionIsMadeAgainAndAnUnreachableDatabaseIs503) {
    StartInstances(1, {"--db-pool", "2"});
    auto client = ClientOf(*instances[0]);
    auto first = Post(client, "lost-0", "a@mail.com");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);

    DropTheServiceConnections();
    auto again = Post(client, "lost-1", "b@mail.com");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(again->body, R"({"status":"stored"})");

    // No connection to be had: a few tries, then the client is told to come
    // back, for a post and for the listing alike.
    const std::string admin = Server().AdminUri();
    testsupport::RunSql(admin, "ALTER DATABASE " + database->name + " WITH ALLOW_CONNECTIONS false");
    DropTheServiceConnections();
    auto refused = Post(client, "lost-2", "c@mail.com");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503) << refused->body;
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    auto listing = client.Get("/api/feedback", {{"Authorization", std::string("Bearer ") + operatorToken}});
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, 503) << listing->body;

    // Back again: the request sent again is stored, once.
    testsupport::RunSql(admin, "ALTER DATABASE " + database->name + " WITH ALLOW_CONNECTIONS true");
    auto resent = Post(client, "lost-2", "c@mail.com");
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->status, 200) << resent->body;
    nlohmann::json list = List(0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(KeysOf(list), (std::set<std::string>{"lost-0", "lost-1", "lost-2"}));

    const std::string log = instances[0]->Output();
    EXPECT_NE(log.find(" store: "), std::string::npos) << log;
    EXPECT_EQ(log.find(Server().servicePassword), std::string::npos) << log;
}

TEST_F(FeedbackPostgreSQLTest, ThePoolBoundsTheConnectionsToTheDatabase) {
    StartInstances(1, {"--db-pool", "2"});
    std::atomic<bool> done{false};
    int most = 0;
    std::thread watcher([&] {
        const std::string count = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database->name +
                                  "' AND application_name = 'zavrel-feedback'";
        while (!done) {
            most = std::max(most, std::stoi(*testsupport::RunSql(Server().AdminUri(), count)[0][0]));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    constexpr int clients = 16, each = 10;
    std::atomic<int> answered200{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            auto client = ClientOf(*instances[0]);
            for (int i = 0; i < each; ++i) {
                std::string key = "pool-" + std::to_string(c) + "-" + std::to_string(i);
                auto res = Post(client, key, key + "@mail.com");
                if (res && res->status == 200) ++answered200;
                // The listing takes a connection from the same pool.
                if (i == each / 2) testsupport::ListFeedback(instances[0]->BaseUrl(), operatorToken);
            }
        });
    }
    for (auto& t : threads) t.join();
    done = true;
    watcher.join();
    EXPECT_EQ(answered200, clients * each);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2);
    EXPECT_EQ(List(0).size(), static_cast<std::size_t>(clients * each));
}

TEST_F(FeedbackPostgreSQLTest, ThePasswordMayComeFromTheUriTheEnvironmentOrAPasswordFile) {
    const std::string password = Server().servicePassword;
    const std::string bare = Server().ServiceUriWithoutPassword(database->name);
    dir.Write("pgpass", "127.0.0.1:" + std::to_string(Server().port) + ":" + database->name + ":" +
                            PostgresServer::serviceRole + ":" + password + "\n");
    // libpq reads a password file only when no one else may.
    ::chmod(dir.File("pgpass").c_str(), 0600);
    struct Case {
        const char* name;
        std::string db;
        std::vector<std::string> environment;
    } cases[] = {
        {"in the URI", database->Uri(), {}},
        {"as a URI parameter", bare + "?password=" + password, {}},
        {"in PGPASSWORD", bare, {"PGPASSWORD=" + password}},
        {"in a password file", bare, {"PGPASSFILE=" + dir.File("pgpass")}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackServiceProcess instance;
        instance.SetEnvironment(c.environment);
        ASSERT_TRUE(instance.Start(Args(c.db))) << instance.Output();
        auto client = ClientOf(instance);
        auto res = Post(client, "password-" + std::to_string(index++), "a@mail.com");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(instance.Stop(), 0);
        EXPECT_EQ(instance.Output().find(password), std::string::npos) << instance.Output();
        EXPECT_NE(instance.Output().find("database postgresql://zavrel_service@127.0.0.1:"), std::string::npos)
            << instance.Output();
    }
}

TEST_F(FeedbackPostgreSQLTest, WhatCannotBeUsedEndsTheProgramWithoutShowingThePassword) {
    const PostgresServer& server = Server();
    const std::string bare = server.ServiceUriWithoutPassword(database->name);
    const std::string port = std::to_string(server.port);
    PostgresDatabase newer(server);
    newer.Sql(std::string("SET ROLE ") + PostgresServer::serviceRole +
              "; CREATE TABLE feedback_schema_version (version integer NOT NULL);"
              " INSERT INTO feedback_schema_version VALUES (2)");
    PostgresDatabase latin1(server, "LATIN1");
    struct Case {
        const char* name;
        std::string db;
        std::vector<std::string> environment;
        std::string secret;
        const char* says;
    } cases[] = {
        {"nothing listening",
         "postgresql://zavrel_service:closed-port-pw@127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) +
             "/x",
         {},
         "closed-port-pw",
         "cannot open the database"},
        {"a wrong password", bare + "?password=wrong-pw-1234", {}, "wrong-pw-1234", "password authentication failed"},
        {"a wrong password in the user part",
         "postgresql://zavrel_service:wrong-pw-5678@127.0.0.1:" + port + "/" + database->name,
         {},
         "wrong-pw-5678",
         "password authentication failed"},
        {"a wrong PGPASSWORD", bare, {"PGPASSWORD=wrong-pw-9012"}, "wrong-pw-9012", "password authentication failed"},
        {"no such database", server.ServiceUri("no_such_database"), {}, server.servicePassword, "does not exist"},
        {"a schema newer than this program", newer.Uri(), {}, server.servicePassword, "version 2"},
        {"a database not in UTF-8", latin1.Uri(), {}, server.servicePassword, "UTF8"},
        {"a URI libpq cannot read",
         "postgresql://zavrel_service:bad%zzsecret@127.0.0.1:" + port + "/x",
         {},
         "zzsecret",
         "cannot open the database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exit = FeedbackServiceProcess::RunToEnd(Args(c.db), c.environment);
        EXPECT_EQ(exit.code, 1) << exit.err;
        EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
        EXPECT_EQ(exit.err.find("listening on"), std::string::npos) << exit.err;
        EXPECT_EQ((exit.err + exit.out).find(c.secret), std::string::npos) << exit.err;
    }
    // The newer schema was left as it was.
    EXPECT_EQ(newer.Sql("SELECT version FROM feedback_schema_version")[0][0], "2");
    EXPECT_FALSE(newer.Sql("SELECT to_regclass('feedback')")[0][0].has_value());
}

} // namespace
