/*
 * Drives the core game services in a running test world: start-up, prizes, debug helpers,
 * switches, tree growth, advertisement rewards and posting feedback. Each test calls Boot first,
 * then acts through the root component or the singletons, which share one player record, and often
 * reads PlayerData.json back to see what was saved. The posting tests run a coroutine against a
 * loopback address and step frames until it ends.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "game/GameRoot.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/tree/TreeMananger.h"
#include "support/TestWorld.h"

using engine::Clock;
using nlohmann::ordered_json;

namespace {

// The first scene's root component in a fresh test world.
class GameCoreTest : public ::testing::Test {
protected:
    // Has to come first in a test, because root is null until it runs and the frames let start-up
    // finish.
    void Boot() {
        root = world.engine->GetScene().CreateObject("GameManager")->AddComponent<GameRoot>();
        world.Frames(5); // the first frame starts the music; once it plays, the tree economy starts
    }
    // Parses the file anew on each call, so it shows the last save and not changes that are still
    // only in memory.
    ordered_json File() const { return ordered_json::parse(world.data.Read("PlayerData.json")); }
    PlayerData& Data() { return PlayerMananger::Instance().playerData(); }

    testsupport::TestWorld world;
    GameManager* root = nullptr;
};

TEST_F(GameCoreTest, FirstStartUpWritesACompleteRecord) {
    Boot();
    ordered_json file = File();
    const GameConfig& config = ConfigManager::gameConfig();
    EXPECT_EQ(file["level"], 1);
    EXPECT_EQ(file["guideState"], 1) << "a new player starts with the daily check-in";
    // An exact match means that the clock has not moved since start-up stored the value.
    EXPECT_EQ(file["LoginLastTimeTick"].get<std::int64_t>(), Clock::LocalTicks());
    EXPECT_EQ(file["taskIdList"].size(), 5u);
    EXPECT_EQ(file["taskProcess"], ordered_json::array({0, 0, 0, 0, 0}));
    // The size follows the config table: nine groups with one card for each entry of ExchangeNum,
    // so 4 entries would give 36 cards.
    EXPECT_EQ(file["exchangeCardData"].size(), 9 * config.cardExchange.ExchangeNum.size());
    EXPECT_EQ(file["exchangeAwardsData"]["giftBox"], ordered_json::array({0, 0, 0, 0}));
    EXPECT_EQ(file["ranklist"], ordered_json::array());
    EXPECT_EQ(GameManager::Instance, root);
}

TEST_F(GameCoreTest, ReturningPlayerKeepsProgress) {
    Boot();
    Data().guideState = GuideState::complete;
    Data().taskIdList[0] = 3;
    Data().exchangeCardData[4].state = CardsExchangeState::Processing;
    Data().exchangeCardData[4].tick = Clock::LocalTicks();
    // The edits above are only in memory. AddMoney saves the whole record, and without it the
    // second Init would read an older file.
    root->AddMoney(12.5);

    // The clock moves before Init so that the last check can tell a newly stored login tick from
    // the first one.
    Clock::Advance(3600);
    PlayerMananger::Instance().Init(world.data.path.string()); // the next start-up
    EXPECT_EQ(Data().guideState, GuideState::complete);
    EXPECT_EQ(Data().taskIdList[0], 3);
    EXPECT_EQ(Data().exchangeCardData[4].state, CardsExchangeState::Processing);
    EXPECT_DOUBLE_EQ(Data().money, 12.5);
    EXPECT_EQ(File()["LoginLastTimeTick"].get<std::int64_t>(), Clock::LocalTicks());
}

TEST_F(GameCoreTest, PrizesByKind) {
    Boot();
    // The expected numbers are running totals, since the record is not reset between rows: after
    // the third row they are 2, 1 and 3.
    struct Case {
        PrizeType type;
        double num;
        int ip, ps, sw;
        double money;
    };
    // Fragment counts drop the fraction instead of rounding, so 2.9 adds 2 and 3.99 adds 3. Money
    // keeps its fraction, and the last two kinds change none of the four values.
    for (Case c : {Case{PrizeType::IPhoneFrag, 2.9, 2, 0, 0, 0}, Case{PrizeType::PSFrag, 1, 2, 1, 0, 0},
                   Case{PrizeType::SwtichFrag, 3.99, 2, 1, 3, 0}, Case{PrizeType::Money, 1.25, 2, 1, 3, 1.25},
                   Case{PrizeType::GoldMoney, 50, 2, 1, 3, 1.25}, Case{PrizeType::GoldFrag, 50, 2, 1, 3, 1.25}}) {
        PlayerMananger::Instance().AddPrize(c.type, c.num);
        EXPECT_EQ(Data().exchangeAwardsData.IpNum, c.ip);
        EXPECT_EQ(Data().exchangeAwardsData.psNum, c.ps);
        EXPECT_EQ(Data().exchangeAwardsData.SwNum, c.sw);
        EXPECT_DOUBLE_EQ(Data().money, c.money);
    }
    EXPECT_EQ(File()["exchangeAwardsData"]["SwNum"], 3) << "prizes are saved";
}

TEST_F(GameCoreTest, DebugDayShiftAndAdvertisementCount) {
    Boot();
    auto& cards = Data().exchangeCardData;
    cards[0].state = CardsExchangeState::Processing;
    cards[0].tick = Clock::LocalTicks();
    const std::int64_t cardTick = cards[0].tick;

    // Moving a stored tick into the past has the effect of days going by without touching the
    // clock.
    PlayerMananger::Instance().AddDay(3);
    EXPECT_EQ(Data().dailyCheck_LastTimeTick, 0) << "no check-in yet: only the cards move";
    EXPECT_EQ(cards[0].tick, cardTick - 3 * Clock::TicksPerDay);

    // AddDay leaves a check-in tick of 0 alone, so a check-in has to exist before the shift can be
    // seen. One day back is enough for IsCheckedToday to turn false.
    PlayerMananger::Instance().dailyCheckModule.CheckToday();
    const std::int64_t checked = Data().dailyCheck_LastTimeTick;
    root->AddDay(3);
    EXPECT_EQ(Data().dailyCheck_LastTimeTick, checked - Clock::TicksPerDay) << "one day, whatever the count";
    EXPECT_FALSE(PlayerMananger::Instance().dailyCheckModule.IsCheckedToday());

    // One advertisement counts for the card being processed and for all five tasks at once.
    root->AddAdCount(1);
    EXPECT_EQ(cards[0].currAdNumProcess, 1);
    for (int p : Data().taskProcess) EXPECT_EQ(p, 1);
    EXPECT_EQ(File()["taskProcess"], ordered_json::array({1, 1, 1, 1, 1})) << "the debug adder saves";
}

TEST_F(GameCoreTest, SwitchesAndMoneyNotifications) {
    Boot();
    std::vector<bool> opens;
    root->isOpenAction.Connect([&](bool b) { opens.push_back(b); }).Detach();
    root->NoticeChangeOpen(true);
    root->NoticeChangeOpen(true);
    EXPECT_EQ(opens, (std::vector<bool>{true, true})) << "notifies even without a change";
    EXPECT_TRUE(root->isOpen);

    int refreshed = 0;
    auto id = root->SubscribeUpdateMoney([&] { ++refreshed; });
    root->AddMoney(5);
    root->AddMoney(-20);
    EXPECT_EQ(refreshed, 2);
    EXPECT_DOUBLE_EQ(File()["money"].get<double>(), -15) << "nothing checks the balance";
    // After this the count must hold at 2 even when an update is announced directly.
    id.Disconnect();
    root->NoticeUpdate();
    EXPECT_EQ(refreshed, 2);
}

TEST_F(GameCoreTest, DebugLinesFollowTheLogSwitch) {
    Boot();
    DebugMrg::Log("visible line");
    // The switch is consulted on each call, so setting it back takes effect at once. The three
    // silenced lines share one word, which lets a single LoggedAny check cover them.
    root->isShowLog = false;
    DebugMrg::Log("hidden line");
    DebugMrg::LogError("hidden error");
    DebugMrg::LogException("hidden warning");
    EXPECT_TRUE(world.Logged("visible line", engine::LogKind::Log));
    EXPECT_FALSE(world.LoggedAny("hidden"));
    root->isShowLog = true;
    DebugMrg::LogException("shown as a warning");
    EXPECT_TRUE(world.Logged("shown as a warning", engine::LogKind::Warning));
}

TEST_F(GameCoreTest, TreeLevelsEnergyAndFeed) {
    Boot();
    TreeMananger& tree = TreeMananger::Instance();
    // At level 1 a click gives 1 and the next level costs 10: one click falls short, and nine more
    // reach exactly 10. Level 2 then doubles both numbers, to 2 for a click and 20 for the level.
    EXPECT_EQ(tree.AddExp(), 1);
    EXPECT_FALSE(tree.Uplevel());
    for (int i = 0; i < 9; ++i) tree.AddExp();
    EXPECT_TRUE(tree.Uplevel()) << "energy equal to the cost is enough";
    EXPECT_EQ(Data().level, 2);
    EXPECT_DOUBLE_EQ(Data().exp, 0);
    EXPECT_DOUBLE_EQ(tree.upLevelNeedNum, 20);
    EXPECT_DOUBLE_EQ(tree.everyClickGetNum, 2);
    EXPECT_EQ(File()["level"], 2);

    Data().level = 3;
    // Writing level directly bypasses Uplevel, so the gain for a click has to be recomputed before
    // AddExp. Level 3 gives 3, times the feed multiple while feeding.
    tree.UpdateData();
    tree.feeding = true;
    const int multiple = ConfigManager::gameConfig().treeData.feedMultiple;
    EXPECT_DOUBLE_EQ(tree.AddExp(), 3.0 * multiple);
    EXPECT_DOUBLE_EQ(File()["exp"].get<double>(), 3.0 * multiple);
}

TEST_F(GameCoreTest, AdvertisementMoneyRowsBySelectedCash) {
    Boot();
    GameConfig config;
    // Rows with equal a and b leave a single possible reward, so the results can be compared
    // exactly.
    auto row = [](float lo, float hi, float a, float b, int ad) {
        ADProduct p;
        p.currMoneyRange.x = lo;
        p.currMoneyRange.y = hi;
        p.productRange.x = a;
        p.productRange.y = b;
        p.needPlayAD = ad;
        return p;
    };
    config.aDProduct = {row(0, 100, 0.5f, 0.5f, 0), row(100, 200, 7, 7, 1), row(200, 300, 9, 9, 0)};
    TreeMananger& tree = TreeMananger::Instance();
    // GetADMoney reads its rows through this pointer, so later edits to config, such as the clear
    // at the end, take effect without another call.
    tree.gameConfig = &config;
    EXPECT_EQ(tree.GetADMoney(0), std::make_pair(0.5, false));
    EXPECT_EQ(tree.GetADMoney(100), std::make_pair(7.0, true)) << "the upper bound belongs to the next row";
    EXPECT_EQ(tree.GetADMoney(5000), std::make_pair(9.0, false)) << "above every range: the last row";
    // An amount below every range falls back to the last row too, just like one above them all.
    EXPECT_EQ(tree.GetADMoney(-1), std::make_pair(9.0, false));

    std::vector<double> offered;
    auto subscription = tree.rainOfferReady.Connect([&](double amount, bool) { offered.push_back(amount); });
    tree.rainClickCount = 1;
    // A count of 1 makes no offer. With 3, the notice lowers the count to 2 and makes one offer.
    tree.RainClickCountNotice();
    EXPECT_TRUE(offered.empty());
    tree.rainClickCount = 3;
    tree.RainClickCountNotice();
    EXPECT_EQ(tree.rainClickCount, 2);
    EXPECT_EQ(offered.size(), 1u);
    subscription.Disconnect();

    config.aDProduct.clear();
    // Without rows there is no last row to fall back on, so the call throws instead of giving a
    // default amount.
    EXPECT_THROW(tree.GetADMoney(1), std::out_of_range);
}

// A real feedback service on loopback.
class FeedbackServer {
public:
    // The system picks a free port, and the server listens on its own thread. Waiting until it
    // runs means a client can connect as soon as the constructor returns.
    FeedbackServer() {
        server.Post("/api/feedback", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            received.push_back({req.method, req.get_header_value("Content-Type"), req.body});
            res.set_content("{}", "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes the listening call return so that the join can finish; destroying a thread
    // that is still joinable would end the program.
    ~FeedbackServer() {
        server.stop();
        thread.join();
    }
    struct Received {
        std::string method, contentType, body;
    };
    // Held while the handler appends, because requests are handled outside the test's thread.
    std::mutex mutex;
    std::vector<Received> received;
    int port = 0;

private:
    httplib::Server server;
    std::thread thread;
};

// Steps frames so the routine can go on, and sleeps so the network gets real time. It gives up
// after 3000 rounds without reporting it, so callers must check the outcome themselves.
void RunUntil(testsupport::TestWorld& world, const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        world.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(GameCoreTest, PostSendsTheFormAndLogsTheOutcome) {
    Boot();
    FeedbackServer server;
    const std::string json = R"({"email":"a@b.co","amount":1000})";
    auto handle = root->StartRoutine(
        GameManager::Post("http://127.0.0.1:" + std::to_string(server.port) + "/api/feedback", json));
    // Checked before any further frame runs, so the routine must log this line as soon as it is
    // started.
    EXPECT_TRUE(world.Logged("Send JSONData: " + json, engine::LogKind::Log));
    RunUntil(world, [&] { return !handle.IsRunning(); });
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received[0].method, "POST");
    EXPECT_EQ(server.received[0].contentType, "application/x-www-form-urlencoded");
    // The body is the whole JSON text percent-encoded, without any key=value pair: the brace
    // becomes %7B, the quote %22 and the at sign %40, while letters, digits and the dot stay as
    // they are.
    EXPECT_EQ(server.received[0].body, "%7B%22email%22%3A%22a%40b.co%22%2C%22amount%22%3A1000%7D");
    EXPECT_TRUE(world.Logged("Post成功", engine::LogKind::Log));
}

TEST_F(GameCoreTest, PostToAnUnreachableEndpointOnlyLogsTheError) {
    Boot();
    // Relies on nothing listening on port 1 of the loopback address.
    auto handle = root->StartRoutine(GameManager::Post("http://127.0.0.1:1/api/feedback", "{}"));
    RunUntil(world, [&] { return !handle.IsRunning(); });
    EXPECT_TRUE(world.Logged("Request Error: ", engine::LogKind::Error));
    EXPECT_FALSE(world.LoggedAny("Post成功"));
}

} // namespace
