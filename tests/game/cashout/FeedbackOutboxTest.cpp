// The outbox of redemption requests, against the real feedback service (and,
// where an answer must be forced, a small stand-in in front of it).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "game/cashout/FeedbackOutbox.h"
#include "game/cashout/rules/FeedbackRecord.h"
#include "game/core/PlayerMananger.h"
#include "game/core/record/CardsType.h"
#include "support/AssetsCopy.h"
#include "support/FeedbackService.h"
#include "support/GameWorld.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FeedbackServiceProcess;

constexpr const char* operatorToken = "outbox-test-token";

// An HTTP server in the test that answers as `handler` says, keeping the
// Idempotency-Key of every request.
class StandIn {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Binds to a free port before the thread starts, so BaseUrl() is right as soon as the
    // constructor returns. The wait for is_running() matters to the destructor too: a stop() that
    // came before the listening loop had begun could be lost, and join() would then hang.
    explicit StandIn(Handler respond) : handler(std::move(respond)) {
        server.Post("/api/feedback", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Requests are handled on the server's own threads while the test reads the keys
                // from its thread. The lock is dropped before the handler runs, so a handler that
                // waits on another server does not block Keys().
                std::lock_guard lock(mutex);
                keys.push_back(req.get_header_value("Idempotency-Key"));
            }
            this->handler(req, res);
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() ends listen_after_bind(), which lets the thread finish. Destroying a thread that was
    // not joined would terminate the test program.
    ~StandIn() {
        server.stop();
        thread.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Hands out a copy made under the lock, so the caller can compare it while further requests
    // still arrive.
    std::vector<std::string> Keys() {
        std::lock_guard lock(mutex);
        return keys;
    }

private:
    Handler handler;
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> keys;
    int port = 0;
};

class FeedbackOutboxTest : public ::testing::Test {
protected:
    // The shipped assets with another feedback address: every entry but
    // Settings.json links to the shipped one.
    std::string AssetsFor(const std::string& feedbackBaseUrl) {
        // Every start gets a new folder, assets-0, then assets-1 and so on, so a restart with a
        // corrected address does not collide with the assets of the start before.
        return testsupport::AssetsWithSettings(dir.path / ("assets-" + std::to_string(assetCopies++)),
                                               {{"feedbackBaseUrl", feedbackBaseUrl}});
    }

    // The game, started on the one data folder of this test.
    void StartGame(
        const std::string& feedbackBaseUrl, std::function<void()> beforeScene = [] {}) {
        // The old game has to be gone first. With the assignment below alone, the new world would
        // be built while the old one still lived, and both would work on one data folder.
        game.reset();
        // The callback lets a test plant files in the data folder for the outbox to find as it
        // starts. It runs while this call is still under way, so capturing by reference is sound.
        game = std::make_unique<testsupport::GameWorld>(AssetsFor(feedbackBaseUrl), DataDir(),
                                                        [&](testsupport::GameWorld&) { beforeScene(); });
    }
    std::string DataDir() const { return (dir.path / "data").string(); }
    fs::path Outbox() const { return dir.path / "data" / "outbox"; }

    // Port 0 lets the system choose a free port; passing the earlier address brings the service
    // back where the game expects it. The database path stays the same, so records survive a
    // restart of the service. A failed ASSERT here leaves only this helper, and the calling test
    // runs on.
    void StartService(const std::string& listen = "127.0.0.1:0") {
        dir.Write("token", operatorToken);
        ASSERT_TRUE(
            service.Start({"--listen", listen, "--db", dir.File("feedback.db"), "--token-file", dir.File("token")}))
            << service.Output();
    }
    nlohmann::json Listed() { return testsupport::ListFeedback(service.BaseUrl(), operatorToken); }

    FeedbackOutbox& Box() { return FeedbackOutbox::Instance(); }
    FeedbackOutbox::Counters Count() { return FeedbackOutbox::Instance().Count(); }
    // Time on the game's clock, which moves by what Frames() is given. Waits measured with it do
    // not depend on how fast the test machine is.
    double Now() { return game->world.engine->TimeData().unscaledTime; }
    std::size_t InFlight() { return game->world.engine->Http().ActiveCount(); }

    // Frames that take no game time, until `done` holds: for what waits on
    // the network, not on the game's clock. Bounded so a broken outbox fails.
    void UntilDone(const std::function<bool()>& done) {
        // At least 1 ms passes per round, so a condition that never holds is given up after 20
        // seconds or more of real time.
        for (int i = 0; i < 20000 && !done(); ++i) {
            game->Frames(1, 0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "the outbox never got there";
    }
    // Game time passes in small steps; a post under way is waited for
    // without moving the clock.
    void PassGameTime(double seconds, double step = 0.05) {
        // Many steps of 0.05 do not add up exactly. The tolerance of 1e-9 keeps 2.5 seconds at 50
        // frames, where a sum a hair too small would otherwise cost a 51st.
        double end = Now() + seconds;
        while (Now() < end - 1e-9) {
            game->Frames(1, step);
            // The answer is taken in at the game time at which the post went out, so network delay
            // never eats into the wait before the next retry.
            if (InFlight()) UntilDone([&] { return InFlight() == 0; });
        }
    }
    // The outbox's entry files (not what was set aside).
    std::vector<fs::path> Entries() {
        // With the error code, a folder that does not exist gives an empty list instead of an
        // exception. Only the top level is read, so files in the subfolders for refused or
        // unreadable entries are not counted, nor is a leftover "x.json.tmp", whose extension is
        // ".tmp".
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Outbox(), ec))
            if (e.is_regular_file() && e.path().extension() == ".json") found.push_back(e.path());
        return found;
    }
    int LogLines(const std::string& needle, engine::LogKind kind) {
        int n = 0;
        for (const auto& m : game->world.logged) n += m.kind == kind && m.text.find(needle) != std::string::npos;
        return n;
    }

    // A player with $1200, past the tutorial and checked in today.
    void Have1200() {
        PlayerMananger::Instance().dailyCheckModule.CheckToday();
        game->Player().guideState = GuideState::complete;
        game->Player().money = 1200;
    }
    // The $1200 player, saved, confirms the $1000 PayPal card through the window.
    void ConfirmPaypal1000(const std::string& email) {
        Have1200();
        PlayerMananger::Instance().Save();
        ConfirmPaypal1000InTheWindow(email);
    }
    // Cash Out, PayPal, the first card's Redeem, the address twice, Confirm.
    void ConfirmPaypal1000InTheWindow(const std::string& email) {
        game->Root().NoticeChangeOpen(true);
        game->Frames(1);
        game->Click("UIRoot/StaticUI/MoneyWindow/cashOut");
        game->Seconds(1);
        game->Click("CashOutWindow//chooseCardsParent/paypal");
        game->Seconds(0.5);
        game->Click("CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn");
        game->Seconds(0.5);
        const std::string form = "CashOutWindow//confirmUI/emailGo";
        for (const char* field : {"/inputField_box/inputField", "/inputField_confirm_box/inputField_confirm"}) {
            game->Click(form + field);
            engine::UISystem::Of(*game->world.engine).Input().TextInput(email);
            game->Frames(1);
        }
        game->Click(form + "/btn_ok");
    }
    ExchangeCardData& Card(CardsType type, double amount) {
        for (auto& card : game->Player().exchangeCardData)
            if (card.type == type && card.AwardsNum == amount) return card;
        throw std::logic_error("no such card");
    }
    std::vector<std::string> ListedEmails() {
        std::vector<std::string> emails;
        for (const auto& row : Listed()) emails.push_back(row["record"]["email"]);
        std::sort(emails.begin(), emails.end());
        return emails;
    }

    // Members are destroyed from the last to the first: the game goes before the service it talks
    // to, and the folder both of them use goes last.
    testsupport::TempDir dir;
    FeedbackServiceProcess service;
    std::unique_ptr<testsupport::GameWorld> game;
    int assetCopies = 0;
};

// lstat looks at the path itself and does not follow a link. The mask drops the file type and
// keeps the permission bits, so a private folder reads 0700.
mode_t ModeOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
}

TEST_F(FeedbackOutboxTest, LostAnswersAreRetriedWithOneKeyAndStoredOnce) {
    StartService();
    // In front of the service: the first two answers are lost on the way
    // back, after the service has stored the record.
    std::atomic<int> forwarded{0};
    // Declared after the counter it captures by reference, so the gateway's threads are stopped
    // before the counter goes away.
    StandIn gateway([&](const httplib::Request& req, httplib::Response& res) {
        httplib::Client upstream(service.BaseUrl());
        // The key and the body are passed on unchanged, so the service sees three posts of one
        // request and has to recognise the second and third by their key.
        auto answer = upstream.Post("/api/feedback", {{"Idempotency-Key", req.get_header_value("Idempotency-Key")}},
                                    req.body, req.get_header_value("Content-Type").c_str());
        // The count goes up on every request, whether or not the service answered. Posts 1 and 2
        // get 503 although the service may have stored the record; post 3 gets the real answer.
        if (++forwarded <= 2 || !answer) {
            res.status = 503;
            return;
        }
        res.status = answer->status;
        res.set_content(answer->body, "application/json");
    });
    StartGame(gateway.BaseUrl());

    Box().Send(FeedbackRecord::ToJson("player@mail.com"));
    // Written down, privately, before anything was sent.
    auto entries = Entries();
    // No frame has run since Send(), so the entry was written by that call itself. The ASSERT also
    // protects the uses of entries[0] below.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ModeOf(Outbox()), 0700u);
    EXPECT_EQ(ModeOf(entries[0]), 0600u);
    // The file name without ".json" is the key, and the entry repeats it inside. Another test
    // relies on a mismatch between the two being noticed.
    const std::string key = entries[0].stem().string();
    auto stored = nlohmann::json::parse(std::ifstream(entries[0]));
    EXPECT_EQ(stored["key"], key);
    // The entry holds the record as a string of JSON text, while the service's listing further
    // down returns it as an object with fields.
    EXPECT_EQ(stored["record"], FeedbackRecord::ToJson("player@mail.com"));

    // Each retry comes once its wait is over, on the game's clock: 2 s, then 4 s.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("after attempt " + std::to_string(attempt));
        UntilDone([&] { return Count().attempts == attempt; });
        // UntilDone moves no game time, so this is the game time of the failure itself. From here
        // the frames run until the next post is in flight, with 60 seconds as the limit.
        const double failedAt = Now();
        while (InFlight() == 0 && Now() - failedAt < 60) game->Frames(1, 0.05);
        const double waited = Now() - failedAt;
        const double expected = attempt == 1 ? 2.0 : 4.0;
        EXPECT_GE(waited, expected - 1e-9);
        // The retry can only start on a frame, so it may come up to one step of 0.05 late: between
        // 2.00 and 2.05 after the first failure, 4.00 to 4.05 after the second.
        EXPECT_LE(waited, expected + 0.05 + 1e-9);
    }
    UntilDone([&] { return Count().delivered == 1; });

    // Three posts, all with the key of the file: a new key per retry would have made three records
    // in the service.
    EXPECT_EQ(gateway.Keys(), std::vector<std::string>(3, key));
    nlohmann::json list = Listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["key"], key);
    EXPECT_EQ(list[0]["record"]["email"], "player@mail.com");
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Count().waiting, 0);
    EXPECT_EQ(LogLines("Request Error: ", engine::LogKind::Error), 2);
    EXPECT_EQ(LogLines("Post成功", engine::LogKind::Log), 1);
}

TEST_F(FeedbackOutboxTest, ServiceDownAtConfirmationIsDeliveredOnceAfterARestart) {
    // Learn a free port from the service itself, then take it down.
    StartService();
    // The game keeps this address in its settings, so the service must later come back on the very
    // same port.
    const std::string listen = "127.0.0.1:" + std::to_string(service.Port());
    const std::string baseUrl = service.BaseUrl();
    ASSERT_EQ(service.Stop(), 0);

    StartGame(baseUrl);
    ASSERT_TRUE(game->Boot());
    Box().Send(FeedbackRecord::ToJson("returning.player@mail.com"));
    UntilDone([&] { return Count().attempts == 1; });
    // 2.5 seconds covers the first wait of 2 seconds but not the following one of 4, so exactly
    // one more attempt is made.
    PassGameTime(2.5);
    EXPECT_EQ(Count().attempts, 2);
    EXPECT_EQ(Count().waiting, 1);
    EXPECT_TRUE(game->world.Logged("Request Error: ", engine::LogKind::Error));
    EXPECT_FALSE(game->world.LoggedAny("Post成功"));
    // Done before the service returns, so the delivery below can only come from the file the first
    // run left behind.
    game.reset(); // the player quits

    StartService(listen);
    StartGame(baseUrl); // the game starts again on the same data folder
    ASSERT_TRUE(game->Boot());
    UntilDone([&] { return Count().delivered == 1; });
    EXPECT_TRUE(Entries().empty());
    // A third start has nothing left to send.
    StartGame(baseUrl);
    game->Frames(5);
    // The counters start from zero with each game, so this is about the third run alone: no entry
    // was found to post.
    EXPECT_EQ(Count().attempts, 0);

    nlohmann::json list = Listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["record"]["email"], "returning.player@mail.com");
}

// The whole way, as a returning player with $1200 plays it: Cash Out, PayPal,
// the first card's Redeem, the address twice, Confirm, with the service down;
// the next start of the game delivers the request, and it is listed once.
TEST_F(FeedbackOutboxTest, AConfirmedCashOutReachesTheServiceOnceAfterARestart) {
    StartService();
    const std::string listen = "127.0.0.1:" + std::to_string(service.Port());
    const std::string baseUrl = service.BaseUrl();
    ASSERT_EQ(service.Stop(), 0);

    StartGame(baseUrl);
    ASSERT_TRUE(game->Boot());
    Have1200();
    ConfirmPaypal1000InTheWindow("returning_player@mail.com");
    game->Frames(2);
    EXPECT_EQ(game->TextOf("CashOutWindow//currMoney"), "$200");
    ExchangeCardData* card = nullptr;
    for (ExchangeCardData* c : PlayerMananger::Instance().exchangeCardsModule.GetCards(CardsType::paypal))
        if (c->AwardsNum == 1000) card = c;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->state, CardsExchangeState::Processing);
    UntilDone([&] { return Count().attempts >= 1; });
    EXPECT_EQ(Count().waiting, 1) << "kept for later, the service being down";
    game.reset();

    StartService(listen);
    StartGame(baseUrl);
    ASSERT_TRUE(game->Boot());
    UntilDone([&] { return Count().delivered == 1; });
    nlohmann::json list = Listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["record"]["email"], "returning_player@mail.com");
    EXPECT_EQ(game->Player().money, 200) << "the cash was taken once, and saved";
}

// What a stop between the writes of a confirmation leaves: requests written
// down as pending. The next start sends one only if the record it loads
// shows the exchange it asks for.
TEST_F(FeedbackOutboxTest, PendingRequestsGoOutOnlyForExchangesTheRecordShows) {
    StartService();
    const std::int64_t tick = 638'000'000'000'000'000;
    struct Case {
        const char* email;
        CardsType card;
        CardsExchangeState state; // what the saved record holds for that card
        std::int64_t pendingTick; // what the pending entry says
        const char* pendingEmail;
        bool sent;
    } cases[] = {
        {"saved@mail.com", CardsType::paypal, CardsExchangeState::Processing, tick, "saved@mail.com", true},
        {"open@mail.com", CardsType::visa, CardsExchangeState::none, tick, "open@mail.com", false},
        // The card was confirmed by another confirmation than this request's.
        {"othertick@mail.com", CardsType::mastercard, CardsExchangeState::Processing, tick + 1, "othertick@mail.com",
         false},
        {"otheraddress@mail.com", CardsType::amazon, CardsExchangeState::Processing, tick, "someone@mail.com", false},
        // Past Processing the card's tick is its stage's, no longer the confirmation's.
        {"verifying@mail.com", CardsType::gp, CardsExchangeState::Verifying, tick + 42, "verifying@mail.com", true},
    };
    StartGame(service.BaseUrl());
    for (const Case& c : cases) {
        ExchangeCardData& card = Card(c.card, 1000);
        card.state = c.state;
        card.tick = tick;
        card.email = c.email;
    }
    PlayerMananger::Instance().Save();
    game.reset();

    std::vector<std::string> pendingNames;
    for (const Case& c : cases) {
        FeedbackOutbox::Exchange exchange{c.card, 1000, c.pendingTick, c.pendingEmail};
        const std::string key = FeedbackOutbox::KeyOf(exchange);
        nlohmann::json text{{"key", key},
                            {"created", 1},
                            {"record", FeedbackRecord::ToJson(c.pendingEmail)},
                            {"exchange",
                             {{"type", static_cast<int>(c.card)},
                              {"AwardsNum", 1000},
                              {"tick", c.pendingTick},
                              {"email", c.pendingEmail}}}};
        std::ofstream(Outbox() / (key + ".pending")) << text.dump();
        pendingNames.push_back(key + ".pending");
    }
    // Cut short while being written: never in place, so never sent.
    const std::string tornKey(32, 'f');
    std::ofstream(Outbox() / (tornKey + ".pending.tmp")) << "{\"key\":\"" << tornKey;
    // A pending entry that does not say which exchange it is for.
    const std::string blindKey(32, '9');
    std::ofstream(Outbox() / (blindKey + ".pending"))
        << nlohmann::json{{"key", blindKey}, {"record", FeedbackRecord::ToJson("blind@mail.com")}}.dump();

    StartGame(service.BaseUrl());
    UntilDone([&] { return Count().waiting == 0; });
    EXPECT_EQ(Count().delivered, 2);
    EXPECT_EQ(Count().dropped, 3);
    EXPECT_EQ(ListedEmails(), (std::vector<std::string>{"saved@mail.com", "verifying@mail.com"}));
    for (const auto& row : Listed())
        EXPECT_EQ(row["record"]["email"] == "saved@mail.com"
                      ? FeedbackOutbox::KeyOf({CardsType::paypal, 1000, tick, "saved@mail.com"})
                      : FeedbackOutbox::KeyOf({CardsType::gp, 1000, tick + 42, "verifying@mail.com"}),
                  row["key"]);
    EXPECT_EQ(LogLines("it is never sent", engine::LogKind::Warning), 3);
    EXPECT_TRUE(fs::exists(Outbox() / "unreadable" / (blindKey + ".pending")));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Outbox(), ec))
        if (e.is_regular_file()) ADD_FAILURE() << "left: " << e.path().filename();

    // Settled once: a later start has nothing to send.
    StartGame(service.BaseUrl());
    game->Frames(5);
    EXPECT_EQ(Count().attempts, 0);
    EXPECT_EQ(Listed().size(), 2u);
}

// A record that could not be saved must not let its request out: it stays
// pending, and the start after decides from the record that did get saved.
TEST_F(FeedbackOutboxTest, ARequestWaitsWhileItsExchangeIsNotSaved) {
    StartService();
    StartGame(service.BaseUrl());
    ASSERT_TRUE(game->Boot());
    const fs::path saveTemp = fs::path(DataDir()) / "PlayerData.json.tmp";
    // Where the save writes its temporary file, a folder: the save fails.
    Box().onStep = [&](std::string_view step, const std::string&) {
        if (step == "pending") fs::create_directories(saveTemp / "in-the-way");
    };
    ConfirmPaypal1000("unsaved@mail.com");
    Box().onStep = nullptr;
    EXPECT_TRUE(game->world.Logged("is not in the saved record", engine::LogKind::Error));
    game->Frames(30);
    EXPECT_EQ(Count().pending, 1);
    EXPECT_EQ(Count().attempts, 0);
    EXPECT_EQ(Listed().size(), 0u) << "nothing is asked for while the record does not show it";

    // The game stops for good before any save gets through: nothing was paid,
    // so the next start drops the request.
    auto record = nlohmann::json::parse(std::ifstream(fs::path(DataDir()) / "PlayerData.json"));
    game.reset();
    std::ofstream(fs::path(DataDir()) / "PlayerData.json") << record.dump(4);
    fs::remove_all(saveTemp);
    StartGame(service.BaseUrl());
    ASSERT_TRUE(game->Boot());
    game->Frames(30);
    EXPECT_EQ(Count().dropped, 1);
    EXPECT_EQ(Card(CardsType::paypal, 1000).state, CardsExchangeState::none);
    EXPECT_EQ(game->Player().money, 1200);
    EXPECT_EQ(Listed().size(), 0u);

    // Confirmed again, saved this time: sent once.
    ConfirmPaypal1000("unsaved@mail.com");
    UntilDone([&] { return Count().delivered == 1; });
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(FeedbackOutboxTest, ARequestRefusedAsWrongIsSetAsideAndOthersAreRetried) {
    StartService();
    // One row for each answer. The rows with setAside expect the request to be given up for good;
    // 408, 429, the 5xx answers and a redirect expect it to stay in the outbox and be tried again.
    struct Case {
        const char* name;
        int status; // 0: the real service, sent a body that is no record
        bool setAside;
    } cases[] = {
        {"real service, not a record", 0, true},
        {"400", 400, true},
        {"404", 404, true},
        {"409", 409, true},
        {"408", 408, false},
        {"429", 429, false},
        {"500", 500, false},
        {"503", 503, false},
        {"a redirect", 302, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn standIn([status = c.status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            if (status == 302) res.set_header("Location", "http://127.0.0.1:1/elsewhere");
        });
        // The game of the previous row is ended before its data is deleted, so it cannot write
        // into the folder again, and each row starts with an empty outbox.
        game.reset();
        fs::remove_all(dir.path / "data");
        StartGame(c.status ? standIn.BaseUrl() : service.BaseUrl());
        const std::string record = c.status ? FeedbackRecord::ToJson("player@mail.com") : "no record at all";
        Box().Send(record);
        // Read before any frame runs, while the entry is still in the outbox. Once refused, the
        // file is looked for under the same name in the "rejected" folder.
        const std::string key = Entries().at(0).stem().string();
        UntilDone([&] { return Count().attempts == 1; });

        if (c.setAside) {
            EXPECT_EQ(Count().rejected, 1);
            EXPECT_EQ(Count().waiting, 0);
            EXPECT_TRUE(Entries().empty());
            fs::path aside = Outbox() / "rejected" / (key + ".json");
            ASSERT_TRUE(fs::exists(aside));
            EXPECT_EQ(nlohmann::json::parse(std::ifstream(aside))["record"], record);
            EXPECT_EQ(LogLines("refused request " + key, engine::LogKind::Error), 1);
            // Never tried again, in this run or the next.
            PassGameTime(600, 1.0);
            StartGame(c.status ? standIn.BaseUrl() : service.BaseUrl());
            PassGameTime(5);
            EXPECT_EQ(Count().attempts, 0);
        } else {
            EXPECT_EQ(Count().waiting, 1);
            EXPECT_EQ(Entries().size(), 1u);
            // Just past the first wait of 2 seconds and well short of the next of 4, so there are
            // exactly two attempts.
            PassGameTime(2.1);
            EXPECT_EQ(Count().attempts, 2);
        }
        if (c.status) {
            EXPECT_EQ(standIn.Keys().size(), c.setAside ? 1u : 2u);
        }
    }
    // The real service stored nothing of it.
    EXPECT_EQ(Listed().size(), 0u);
}

TEST_F(FeedbackOutboxTest, PlainHttpToAnotherMachineWaitsUntilTheAddressIsCorrected) {
    // Never contacted: the outbox refuses before any connection.
    StartGame("http://feedback.example.com");
    Box().Send(FeedbackRecord::ToJson("player@mail.com"));
    EXPECT_EQ(InFlight(), 0u);
    // 100 game seconds, checked frame by frame, so that even a connection opened and closed in
    // between would be noticed. The outbox must have looked at the address at least three times by
    // then.
    for (int i = 0; i < 200; ++i) {
        game->Frames(1, 0.5);
        ASSERT_EQ(InFlight(), 0u);
    }
    EXPECT_GE(Count().refusedAddress, 3);
    EXPECT_EQ(Count().attempts, 0);
    EXPECT_EQ(Count().waiting, 1);
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(LogLines("plain http to another machine", engine::LogKind::Error), 1) << "logged once, not per retry";
    EXPECT_FALSE(game->world.LoggedAny("player@mail.com")) << "nothing was sent, so nothing was shown";

    // The setting is corrected; the waiting request goes out on the next start.
    StartService();
    StartGame(service.BaseUrl());
    UntilDone([&] { return Count().delivered == 1; });
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FeedbackOutboxTest, EntriesThatCannotBeReadAreKeptAsideAndTheRestGoOut) {
    StartService();
    // Keys of 32 characters. Each letter marks one entry, which makes it easy to see which file a
    // failure speaks of.
    const std::string goodKey(32, 'a'), tornKey(32, 'b'), wrongKey(32, 'c');
    auto entry = [](const std::string& key, const std::string& email) {
        return nlohmann::json{{"key", key}, {"created", 1}, {"record", FeedbackRecord::ToJson(email)}}.dump();
    };
    StartGame(service.BaseUrl(), [&] {
        fs::create_directories(Outbox());
        // The temporary stream is closed at the end of the statement, so the whole entry is on
        // disk when the outbox reads the folder.
        std::ofstream(Outbox() / (goodKey + ".json")) << entry(goodKey, "good@mail.com");
        // Written and synced, but a crash came before the rename.
        std::ofstream(Outbox() / (tornKey + ".json.tmp")) << entry(tornKey, "torn@mail.com");
        std::ofstream(Outbox() / "garbage.json") << "{ not json";
        // The name still has 32 characters, "dddd" and 28 times "c", but the key inside is 32
        // times "c". The entry is otherwise like the good one, so the mismatch is what sets it
        // aside.
        std::ofstream(Outbox() / ("dddd" + wrongKey.substr(4) + ".json")) << entry(wrongKey, "wrong@mail.com");
        std::ofstream(dir.path / "elsewhere.json") << entry(goodKey, "elsewhere@mail.com");
        fs::create_symlink(dir.path / "elsewhere.json", Outbox() / "link.json");
    });
    // Two of the five planted files are to go out: the good one and the one whose rename never
    // happened.
    UntilDone([&] { return Count().delivered == 2; });

    nlohmann::json list = Listed();
    ASSERT_EQ(list.size(), 2u);
    // The order of the two deliveries is not fixed, so the addresses are compared as a set.
    std::set<std::string> emails{list[0]["record"]["email"], list[1]["record"]["email"]};
    EXPECT_EQ(emails, (std::set<std::string>{"good@mail.com", "torn@mail.com"}));
    std::set<std::string> aside;
    for (const auto& e : fs::directory_iterator(Outbox() / "unreadable")) aside.insert(e.path().filename().string());
    EXPECT_EQ(aside, (std::set<std::string>{"garbage.json", "dddd" + wrongKey.substr(4) + ".json", "link.json"}));
    EXPECT_EQ(LogLines("could not be read", engine::LogKind::Error), 3);
    EXPECT_TRUE(fs::exists(dir.path / "elsewhere.json")) << "a link is moved, never what it points to";
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FeedbackOutboxTest, AnOutboxFolderThatIsALinkIsNeitherReadNorWritten) {
    StartService();
    const std::string key(32, 'e');
    const fs::path elsewhere = dir.path / "elsewhere";
    StartGame(service.BaseUrl(), [&] {
        fs::create_directories(elsewhere);
        std::ofstream(elsewhere / (key + ".json"))
            << nlohmann::json{{"key", key}, {"record", FeedbackRecord::ToJson("planted@mail.com")}}.dump();
        // The data folder has to exist before the link can be made in it. The outbox then finds a
        // link where its own folder should be.
        fs::create_directories(dir.path / "data");
        fs::create_directory_symlink(elsewhere, Outbox());
    });
    Box().Send(FeedbackRecord::ToJson("player@mail.com"));
    UntilDone([&] { return Count().delivered == 1; });
    // A few more frames after the first delivery, so that the planted entry would have had its
    // chance to go out as well.
    game->Frames(5);

    // Sent from memory; nothing was taken from or left behind the link.
    EXPECT_EQ(Count().delivered, 1);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(elsewhere)) ++files;
    // Still the one planted file: it was not taken away, and the new request was not written
    // beside it.
    EXPECT_EQ(files, 1u);
    nlohmann::json list = Listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["record"]["email"], "player@mail.com");
    EXPECT_GE(LogLines("FeedbackOutbox: cannot use", engine::LogKind::Error), 2);
}

TEST(FeedbackOutboxRules, RetryWaitsDoubleUpToFiveMinutes) {
    const double expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    // The wait is 2 to the power of the failures, capped at 300: the eighth gives 256, the ninth
    // would give 512 and gets 300. The check with 1000 failures shows that the cap holds where
    // doubling an integer would long have overflowed.
    for (int failures = 1; failures <= 10; ++failures)
        EXPECT_EQ(FeedbackOutbox::RetryDelay(failures), expected[failures - 1]) << failures;
    EXPECT_EQ(FeedbackOutbox::RetryDelay(1000), 300);
}

TEST(FeedbackOutboxRules, PlainHttpOnlyForThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/api/feedback", true},
        {"http://localhost:8080/api/feedback", true},
        {"http://[::1]:8080/api/feedback", true},
        {"https://feedback.example.com/api/feedback", true},
        {"http://feedback.example.com/api/feedback", false},
        {"http://192.168.1.20:8080/api/feedback", false},
        {"http://127.0.0.1.example.com/api/feedback", false},
        {"http://127.0.0.1@feedback.example.com/api/feedback", false},
        {"ftp://127.0.0.1/api/feedback", false},
        {"/api/feedback", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // An empty string means that the address may be used; otherwise it carries the reason,
        // which is printed if a row fails.
        std::string refusal = FeedbackOutbox::AddressRefusal(c.url);
        EXPECT_EQ(refusal.empty(), c.allowed) << refusal;
    }
}

} // namespace
