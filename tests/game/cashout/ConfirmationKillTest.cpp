// A cash-out confirmation stopped dead (SIGKILL) at any moment: after the
// next start the player has either paid for exactly one request that the
// feedback service stores once, or nothing changed and nothing is ever sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UISystem.h"
#include "game/cashout/FeedbackOutbox.h"
#include "game/core/PlayerMananger.h"
#include "game/core/record/CardsType.h"
#include "game/core/record/PlayerData.h"
#include "game/ui/UIManager.h"
#include "support/AssetsCopy.h"
#include "support/FeedbackService.h"
#include "support/GameWorld.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* operatorToken = "kill-test-token";
constexpr const char* form = "CashOutWindow//confirmUI/emailGo";
constexpr double cash = 1200, cardAmount = 1000;

// What the child reports down its pipe, one byte each.
constexpr char beforeClick = 'c', afterClick = 'd';
char StepCode(std::string_view step) {
    static const char* steps[] = {"pending-temp", "pending", "release", "released", "posting", "delivered"};
    for (int i = 0; i < 6; ++i)
        if (step == steps[i]) return static_cast<char>('1' + i);
    return '?';
}

// Where a round stops the child.
struct Kill {
    const char* name;
    const char* step = nullptr;  // the outbox step whose hook kills; null: a delay after the click
    bool tearFile = false;       // the step's file cut to half first, as a kill in mid-write leaves it
    bool tearRecordSave = false; // a half-written PlayerData.json.tmp left, as a kill inside the save leaves it
    bool beforeClick = false;    // killed just before the confirm button is pressed
    int delayMicros = 0;
};

struct RoundResult {
    bool paidByFirstRun = false;
    std::string stepsSeen; // the child's report
};

// The feedback service on a fresh database, and the assets of a game that
// posts to it.
class ServiceAndAssets : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("token", operatorToken);
        ASSERT_TRUE(service.Start(
            {"--listen", "127.0.0.1:0", "--db", dir.File("feedback.db"), "--token-file", dir.File("token")}))
            << service.Output();
        assets = testsupport::AssetsWithSettings(dir.path / "assets", {{"feedbackBaseUrl", service.BaseUrl()}});
    }

    testsupport::TempDir dir;
    testsupport::FeedbackServiceProcess service;
    std::string assets;
};

class ConfirmationKillTest : public ServiceAndAssets {
protected:
    static ExchangeCardData& Card(testsupport::GameWorld& game) {
        for (auto& card : game.Player().exchangeCardData)
            if (card.type == CardsType::paypal && card.AwardsNum == cardAmount) return card;
        throw std::logic_error("no $1000 PayPal card");
    }

    // Cash Out, PayPal, the $1000 card's Redeem, the address twice: the form
    // ready to be confirmed.
    static void FillForm(testsupport::GameWorld& game, const std::string& email) {
        game.Click("UIRoot/StaticUI/MoneyWindow/cashOut");
        game.Seconds(1);
        game.Click("CashOutWindow//chooseCardsParent/paypal");
        game.Seconds(0.5);
        game.Click("CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn");
        game.Seconds(0.5);
        for (const char* field : {"/inputField_box/inputField", "/inputField_confirm_box/inputField_confirm"}) {
            game.Click(std::string(form) + field);
            engine::UISystem::Of(*game.world.engine).Input().TextInput(email);
            game.Frames(1);
        }
    }
    static void Confirm(testsupport::GameWorld& game) { game.Click(std::string(form) + "/btn_ok"); }

    // Network frames that take no game time, until `done` or about 20 s.
    static bool Until(testsupport::GameWorld& game, const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            game.Frames(1, 0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The child: a returning player with $1200 confirms the card, and is
    // killed as `kill` says. Never returns.
    [[noreturn]] void Child(const std::string& dataDir, const std::string& email, const Kill& kill, int report) {
        auto say = [report](char c) {
            if (::write(report, &c, 1) != 1) ::_exit(20);
        };
        {
            testsupport::GameWorld game(assets, dataDir, [](testsupport::GameWorld&) {});
            if (!game.BootToPlainMainScreen()) ::_exit(21);
            game.Player().money = cash;
            PlayerMananger::Instance().Save();
            FillForm(game, email);
            FeedbackOutbox::Instance().onStep = [&](std::string_view step, const std::string& path) {
                say(StepCode(step));
                if (!kill.step || step != kill.step) return;
                if (kill.tearFile) fs::resize_file(path, fs::file_size(path) / 2);
                if (kill.tearRecordSave) {
                    std::ofstream(fs::path(dataDir) / "PlayerData.json.tmp") << "{\n    \"level\": 1,\n    \"exp\"";
                }
                ::kill(::getpid(), SIGKILL);
            };
            if (kill.beforeClick) ::kill(::getpid(), SIGKILL);
            say(beforeClick);
            Confirm(game);
            say(afterClick);
            // The post goes out while the game runs on; then wait to be killed.
            Until(game, [] { return FeedbackOutbox::Instance().Count().delivered == 1; });
            if (kill.step) ::_exit(22); // the step never came
            for (;;) ::pause();
        }
    }

    // One round on a data folder of its own; the next start's checks.
    RoundResult Round(const Kill& kill, const std::string& email) {
        RoundResult result;
        const std::string dataDir = (dir.path / ("data-" + std::to_string(rounds++))).string();
        int channel[2];
        if (::pipe(channel) != 0) {
            ADD_FAILURE() << "no pipe";
            return result;
        }
        pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "no fork";
            return result;
        }
        if (child == 0) {
            ::close(channel[0]);
            Child(dataDir, email, kill, channel[1]);
        }
        ::close(channel[1]);
        if (!kill.step && !kill.beforeClick) {
            char c = 0;
            while (::read(channel[0], &c, 1) == 1 && c != beforeClick) result.stepsSeen += c;
            if (c == beforeClick) result.stepsSeen += c;
            auto at = Clock::now() + std::chrono::microseconds(kill.delayMicros);
            while (Clock::now() < at) {}
            ::kill(child, SIGKILL);
        }
        // Bounded: a child that hangs is killed and fails the round.
        int status = 0;
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "the child never got to its kill";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        char c;
        while (::read(channel[0], &c, 1) == 1) result.stepsSeen += c;
        ::close(channel[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself with status " << status << ", having reported " << result.stepsSeen;

        // The next start, with the service up: whatever the first run left
        // goes out, and the player confirms again where the card is open.
        auto game = std::make_unique<testsupport::GameWorld>(assets, dataDir, [](testsupport::GameWorld&) {});
        EXPECT_TRUE(game->BootToPlainMainScreen());
        EXPECT_TRUE(Until(*game, [] { return FeedbackOutbox::Instance().Count().waiting == 0; }));
        EXPECT_EQ(FeedbackOutbox::Instance().Count().pending, 0);
        ExchangeCardData& card = Card(*game);
        result.paidByFirstRun = card.state != CardsExchangeState::none;
        if (result.stepsSeen.find(afterClick) != std::string::npos) {
            EXPECT_TRUE(result.paidByFirstRun) << "the confirmation had ended before the kill";
        }
        EXPECT_DOUBLE_EQ(game->Player().money, result.paidByFirstRun ? cash - cardAmount : cash);
        std::int64_t firstTick = card.tick;
        if (!result.paidByFirstRun) {
            // Later, so a request the first run left would differ from this one.
            engine::Clock::Advance(3600);
            FillForm(*game, email);
            Confirm(*game);
            EXPECT_EQ(card.state, CardsExchangeState::Processing);
            EXPECT_TRUE(Until(*game, [] { return FeedbackOutbox::Instance().Count().delivered == 1; }));
            firstTick = card.tick;
        }
        EXPECT_DOUBLE_EQ(game->Player().money, cash - cardAmount);

        // The service holds one request for the one exchange the record shows.
        nlohmann::json mine = nlohmann::json::array();
        for (const auto& row : testsupport::ListFeedback(service.BaseUrl(), operatorToken))
            if (row["record"]["email"] == email) mine.push_back(row);
        int exchanges = 0;
        for (const auto& each : game->Player().exchangeCardData) exchanges += each.state != CardsExchangeState::none;
        EXPECT_EQ(exchanges, 1);
        EXPECT_EQ(static_cast<int>(mine.size()), exchanges) << mine.dump();
        if (!mine.empty()) {
            EXPECT_EQ(mine[0]["key"], FeedbackOutbox::KeyOf({CardsType::paypal, cardAmount, firstTick, email}));
        }
        // Nothing is left to send, now or at a later start.
        std::error_code ec;
        for (const auto& file : fs::directory_iterator(fs::path(dataDir) / "outbox", ec))
            if (file.is_regular_file()) ADD_FAILURE() << "left in the outbox: " << file.path().filename();
        game.reset();
        return result;
    }

    int rounds = 0;
};

TEST_F(ConfirmationKillTest, AKillAtAnyStepLeavesOnePaidRequestOrNothing) {
    // Every step of the confirmation, before, inside and after each write.
    const Kill kills[] = {
        {"before the confirmation", nullptr, false, false, true},
        {"inside the pending entry's write", "pending-temp", true},
        {"the pending entry written, not yet in place", "pending-temp"},
        {"the pending entry in place, the record not saved", "pending"},
        {"inside the record's save", "pending", false, true},
        {"the record saved, the request not released", "release"},
        {"the request released, not yet posted", "released"},
        {"the post under way", "posting"},
        {"the service's answer in, the entry not removed", "delivered"},
    };
    const bool paid[] = {false, false, false, false, false, true, true, true, true};
    int round = 0;
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.name);
        RoundResult result = Round(kill, "step" + std::to_string(round) + "@mail.com");
        EXPECT_EQ(result.paidByFirstRun, paid[round]) << "reported " << result.stepsSeen;
        ++round;
    }
}

TEST_F(ConfirmationKillTest, AKillAtAnyMomentAfterTheClickLeavesOnePaidRequestOrNothing) {
    // Killed long after: the whole way, delivered in the first run.
    Kill late{"late", nullptr, false, false, false, 2'000'000};
    ASSERT_TRUE(Round(late, "late@mail.com").paidByFirstRun);

    // How long a confirmation takes here, timed from the child's own
    // reports: the kills are spread over it and a little past it.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const std::string dataDir = (dir.path / "data-timed").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        Child(dataDir, "timed@mail.com", Kill{"timed", nullptr}, channel[1]);
    }
    ::close(channel[1]);
    Clock::time_point clicked{}, done{};
    char c;
    while (::read(channel[0], &c, 1) == 1) {
        if (c == beforeClick) clicked = Clock::now();
        if (c == afterClick) {
            done = Clock::now();
            break;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(channel[0]);
    ASSERT_NE(done, Clock::time_point{});
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(done - clicked).count();

    const int kills = 16;
    std::set<char> lastSteps;
    int paidRounds = 0;
    for (int i = 0; i < kills; ++i) {
        Kill kill{"a delay", nullptr};
        kill.delayMicros = static_cast<int>(took * 3 / 2 * i / (kills - 1));
        SCOPED_TRACE("killed " + std::to_string(kill.delayMicros) + " us after the click of a " + std::to_string(took) +
                     " us confirmation");
        RoundResult result = Round(kill, "delay" + std::to_string(i) + "@mail.com");
        lastSteps.insert(result.stepsSeen.empty() ? ' ' : result.stepsSeen.back());
        paidRounds += result.paidByFirstRun;
    }
    // A loaded machine can stretch a confirmation past the spread: then
    // later kills, until one lands after the save.
    int roundsRun = kills;
    for (int extra = 0; extra < 6 && paidRounds == 0; ++extra, ++roundsRun) {
        Kill kill{"a later delay", nullptr};
        kill.delayMicros = static_cast<int>(took * 3 * (1 << extra));
        SCOPED_TRACE("killed " + std::to_string(kill.delayMicros) + " us after the click");
        RoundResult result = Round(kill, "later" + std::to_string(extra) + "@mail.com");
        lastSteps.insert(result.stepsSeen.empty() ? ' ' : result.stepsSeen.back());
        paidRounds += result.paidByFirstRun;
    }
    // Spread over the confirmation, the kills land on both sides of its save.
    EXPECT_GT(paidRounds, 0);
    EXPECT_LT(paidRounds, roundsRun);
    std::string seen(lastSteps.begin(), lastSteps.end());
    RecordProperty("lastStepsBeforeTheKills", seen);
}

// The real game program, as a player runs it, killed at a set time after
// its confirmation's first file shows in the outbox.
class ConfirmationKillProgramTest : public ServiceAndAssets {
protected:
    // Starts the game on `data` with `script`; its output goes to a log.
    pid_t Start(const fs::path& data, const std::string& script) {
        const std::string scriptFile = dir.File("run" + std::to_string(runs) + ".script");
        const std::string logFile = dir.File("run" + std::to_string(runs) + ".log");
        ++runs;
        dir.Write(fs::path(scriptFile).filename().string(), script);
        std::vector<std::string> args{ZAVREL_BINARY, "--data-dir", data.string(), "--assets",
                                      assets,        "--script",   scriptFile};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Its exit code, or 128 + the signal that ended it; bounded.
    static int Wait(pid_t pid) {
        int status = 0;
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the game did not end; killing it";
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Run(const fs::path& data, const std::string& script) {
        pid_t pid = Start(data, script);
        return pid > 0 ? Wait(pid) : -1;
    }
    std::string LastLog() const { return dir.Read("run" + std::to_string(runs - 1) + ".log"); }

    static bool AnyFileIn(const fs::path& folder) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file(ec)) return true;
        return false;
    }
    static nlohmann::json PaypalCard(const nlohmann::json& record) {
        for (const auto& card : record["exchangeCardData"])
            if (card["type"] == static_cast<int>(CardsType::paypal) && card["AwardsNum"] == cardAmount) return card;
        return nullptr;
    }
    // `thenSeconds` of game time after the confirmation: headless frames run
    // as fast as they can, so a long one keeps the game up for the kill.
    static std::string ConfirmScript(const std::string& email, int thenSeconds) {
        const std::string at = "CashOutWindow//confirmUI/emailGo";
        return "wait 3.5\n"
               "plugin onStuffTurnChanged true\n"
               "click MoneyWindow//cashOut\n"
               "wait 1.5\n"
               "click CashOutWindow//chooseCardsParent/paypal\n"
               "wait 1.2\n"
               "click CashOutWindow//item0/stateNone/RedeemBtn\n"
               "wait 1\n"
               "type " +
               at + "/inputField_box/inputField " + email +
               "\n"
               "type " +
               at + "/inputField_confirm_box/inputField_confirm " + email +
               "\n"
               "click " +
               at +
               "/btn_ok\n"
               "expect-text MoneyWindow//txt_currMoney $200\n"
               "wait " +
               std::to_string(thenSeconds) + "\nquit\n";
    }

    int runs = 0;
};

TEST_F(ConfirmationKillProgramTest, KilledAfterTheFirstOutboxFileNeverAsksMoreThanWasPaid) {
    // A returning player: checked in today, the tutorial done, $1200.
    const fs::path seed = dir.path / "seed";
    ASSERT_EQ(Run(seed, "wait 3.5\nclick DailyCheckWindow//checkDayBtn\nwait 1\nquit\n"), 0) << LastLog();
    auto record = nlohmann::ordered_json::parse(dir.Read("seed/PlayerData.json"));
    record["guideState"] = static_cast<int>(GuideState::complete);
    record["money"] = cash;
    const std::string seeded = record.dump(4);

    std::string outcomes;
    for (int delayMs : {0, 2, 10, 30, 100}) {
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the first outbox file");
        const std::string email = "after" + std::to_string(delayMs) + "ms@mail.com";
        const fs::path data = dir.path / ("data-" + std::to_string(delayMs));
        fs::create_directories(data);
        fs::permissions(data, fs::perms::owner_all);
        std::ofstream(data / "PlayerData.json") << seeded;

        pid_t game = Start(data, ConfirmScript(email, 3000));
        ASSERT_GT(game, 0);
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!AnyFileIn(data / "outbox") && Clock::now() < deadline && ::waitpid(game, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(game, SIGKILL);
        ASSERT_EQ(Wait(game), 128 + SIGKILL) << "the game ended before the kill: " << LastLog();

        // The next start: what the first left goes out; then a confirmation
        // where the card is still open.
        const std::string state = (data / "state.json").string();
        ASSERT_EQ(Run(data, "wait 3.5\nwait 2\ndump " + state + "\nquit\n"), 0) << LastLog();
        nlohmann::json player = nlohmann::json::parse(std::ifstream(state))["player"];
        const bool paid = PaypalCard(player)["state"] != static_cast<int>(CardsExchangeState::none);
        EXPECT_EQ(player["money"], paid ? cash - cardAmount : cash);
        outcomes += std::to_string(delayMs) + (paid ? " ms: paid; " : " ms: nothing; ");
        if (!paid) {
            ASSERT_EQ(Run(data, ConfirmScript(email, 2)), 0) << LastLog();
        }
        // Until nothing waits (a post cut short by the quit goes out at the next start).
        for (int i = 0; i < 5 && AnyFileIn(data / "outbox"); ++i)
            ASSERT_EQ(Run(data, "wait 3.5\nwait 2\nquit\n"), 0) << LastLog();
        EXPECT_FALSE(AnyFileIn(data / "outbox"));

        ASSERT_EQ(Run(data, "wait 3.5\ndump " + state + "\nquit\n"), 0) << LastLog();
        player = nlohmann::json::parse(std::ifstream(state))["player"];
        int exchanges = 0;
        for (const auto& card : player["exchangeCardData"])
            exchanges += card["state"] != static_cast<int>(CardsExchangeState::none);
        EXPECT_EQ(exchanges, 1);
        EXPECT_EQ(player["money"], cash - cardAmount);
        int requests = 0;
        for (const auto& row : testsupport::ListFeedback(service.BaseUrl(), operatorToken))
            requests += row["record"]["email"] == email;
        EXPECT_EQ(requests, exchanges) << "requests stored for the exchanges the record shows";
    }
    RecordProperty("outcomes", outcomes);
}

} // namespace
