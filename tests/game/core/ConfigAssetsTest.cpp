// The shipped "GameConfig" and "LanguageConfig" against what the game's rules
// expect of them. A failure here means the tuning was changed in a way the
// game cannot live with; assets/README.md explains the numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/ConfigManager.h"

namespace {

// Steps of the multi-step video offer that a player can collect.
constexpr std::size_t offerWindowSteps = 4;
// The prize window marks gift-card amounts from 1000 in steps of 500 on a bar
// that ends at 3000.
constexpr int firstMarkedAmount = 1000;
constexpr int markerStep = 500;
constexpr int prizeBarEnd = 3000;
// A countdown shows at most 2,147,483 seconds; the verifying one spans both stages.
constexpr int longestCountdownDays = 24;
// Verifying needs 50 more videos for each later amount.
constexpr int extraVideosPerAmount = 50;
// More than this many videos a day to keep a gift card alive is a chore.
constexpr double mostVideosPerDay = 30;
// The lucky wheel's eight sectors at multiplier 1: cash 200 on three, 2000 on
// one, fragments on the rest.
constexpr double wheelFairPayout = (3 * 200.0 + 2000.0) / 8;
constexpr double taskBigAward = 999.99;

class ShippedConfig : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.kind == engine::LogKind::Error) errors.push_back(m.text);
        });
        ConfigManager::Instance().Init();
        config = &ConfigManager::gameConfig();
        texts = &ConfigManager::languageConfig();
    }
    void TearDown() override {
        engine::Log::RemoveListener(listener);
        engine::Log::SetEchoToStderr(true);
    }

    // The cash-offer row for a player holding `cash`: the first whose range
    // holds it, else the last.
    const ADProduct& OfferRow(double cash) const {
        for (const ADProduct& row : config->aDProduct)
            if (row.currMoneyRange.x <= cash && cash < row.currMoneyRange.y) return row;
        return config->aDProduct.back();
    }

    static engine::EngineOptions ShippedAssets() {
        engine::EngineOptions options;
        options.assetsDir = ZAVREL_ASSETS_DIR;
        return options;
    }
    engine::Engine engine{ShippedAssets()};
    engine::Log::ListenerId listener = 0;
    std::vector<std::string> errors;
    const GameConfig* config = nullptr;
    const LanguageConfig* texts = nullptr;
};

// FromJson skips unknown keys and leaves unauthored fields at zero, so a
// misspelt key would silently read as 0. Written back, the record must show
// exactly the authored keys, in the authored order, with the same values.
void ExpectSameShape(const nlohmann::ordered_json& authored, const nlohmann::ordered_json& read,
                     const std::string& path) {
    if (authored.is_object()) {
        ASSERT_TRUE(read.is_object()) << path;
        std::vector<std::string> authoredKeys, readKeys;
        for (const auto& [key, value] : authored.items()) authoredKeys.push_back(key);
        for (const auto& [key, value] : read.items()) readKeys.push_back(key);
        EXPECT_EQ(authoredKeys, readKeys) << "at " << path;
        for (const auto& [key, value] : authored.items())
            if (read.contains(key)) ExpectSameShape(value, read.at(key), path + "." + key);
    } else if (authored.is_array()) {
        ASSERT_TRUE(read.is_array()) << path;
        ASSERT_EQ(authored.size(), read.size()) << path;
        for (std::size_t i = 0; i < authored.size(); ++i)
            ExpectSameShape(authored[i], read[i], path + "[" + std::to_string(i) + "]");
    } else if (authored.is_number()) {
        ASSERT_TRUE(read.is_number()) << path;
        double a = authored.get<double>();
        EXPECT_NEAR(a, read.get<double>(), 1e-6 * std::max(1.0, std::abs(a))) << path; // floats widen
    } else {
        EXPECT_EQ(authored, read) << path;
    }
}

TEST_F(ShippedConfig, LoadsCleanlyWithEveryAuthoredKeyAField) {
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    auto gameJson = engine.Assets().Load<engine::JsonAsset>("GameConfig");
    auto textJson = engine.Assets().Load<engine::JsonAsset>("LanguageConfig");
    ASSERT_TRUE(gameJson && textJson);
    ExpectSameShape(gameJson->json, engine::ToJsonValue(*config), "GameConfig");
    ExpectSameShape(textJson->json, engine::ToJsonValue(*texts), "LanguageConfig");
}

// Brace groups in order; a lone brace shows as itself so it fails the match.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') found.push_back("}");
        if (text[i] != '{') continue;
        std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            found.push_back("{");
            break;
        }
        found.push_back(text.substr(i, close - i + 1));
        i = close;
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(ShippedConfig, EveryTextTheGameShowsExistsWithItsArguments) {
    struct Case {
        int id;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {1, {"{0}", "{1}"}}, // task progress, target
        {2, {}},             // no video ready
        {4, {}},             // e-mail not valid
        {5, {}},             // e-mails differ
        {6, {"{0}"}},        // videos to watch on a gift card
        {7, {"{0}"}},        // gift card amount requested
        {8, {}},             // not enough cash
        {9, {}},             // link copied
        {10, {}},            // gift card within reach
        {11, {"{0}"}},       // cash still missing for a gift card
    };
    for (const Case& c : cases) {
        std::string msg = ConfigExtension::ToMsg(c.id);
        EXPECT_FALSE(msg.empty()) << "text " << c.id;
        EXPECT_EQ(Placeholders(msg), c.arguments) << "text " << c.id << ": " << msg;
    }

    std::set<int> ids;
    for (const TextData& text : texts->TextDatas)
        EXPECT_TRUE(ids.insert(text.id).second) << "text " << text.id << " is shadowed by an earlier row";
}

TEST_F(ShippedConfig, CashOffersCoverEveryBalanceWithPositiveAmounts) {
    const auto& rows = config->aDProduct;
    ASSERT_FALSE(rows.empty()) << "an empty table makes every roll fail";
    EXPECT_LE(rows.front().currMoneyRange.x, 0) << "a new player holds $0";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ADProduct& row = rows[i];
        EXPECT_LT(row.currMoneyRange.x, row.currMoneyRange.y) << "row " << i;
        if (i > 0) {
            EXPECT_EQ(row.currMoneyRange.x, rows[i - 1].currMoneyRange.y) << "gap or overlap before row " << i;
        }
        EXPECT_GT(row.productRange.x, 0) << "row " << i;
        EXPECT_LE(row.productRange.x, row.productRange.y) << "row " << i;
        EXPECT_GE(row.needPlayAD, 0) << "row " << i;
    }
    ASSERT_FALSE(config->cardExchange.ExchangeNum.empty());
    EXPECT_GE(rows.back().currMoneyRange.y, config->cardExchange.ExchangeNum.back())
        << "every balance a gift card can need is tuned, not left to the fallback row";
}

// The tutorial shows the collect control without a video on the first offer,
// which comes right after the free first check-in.
TEST_F(ShippedConfig, FirstOfferOfANewPlayerNeedsNoVideo) {
    ASSERT_FALSE(config->aDProduct.empty());
    ASSERT_FALSE(config->dailyCheckConfigs.empty());
    for (double cash : {0.0, config->dailyCheckConfigs.front().money})
        EXPECT_EQ(OfferRow(cash).needPlayAD, 0) << "cash " << cash;
}

TEST_F(ShippedConfig, CheckInPaysEveryDayOfTheWeek) {
    ASSERT_EQ(config->dailyCheckConfigs.size(), 7u);
    for (std::size_t day = 0; day < 7; ++day) EXPECT_GT(config->dailyCheckConfigs[day].money, 0) << "day " << day + 1;
}

TEST_F(ShippedConfig, TaskCatalogueHoldsEveryIdASlotCanDraw) {
    const TaskConfig& tasks = config->taskConfig;
    ASSERT_GE(tasks.list.size(), 5u) << "the first five rows fill the slots";
    EXPECT_GT(tasks.needAwardsNum, 0);
    // A collected slot draws its next id from 1 up to the row count minus 1.
    for (int id = 1; id < static_cast<int>(tasks.list.size()); ++id)
        EXPECT_NE(ConfigExtension::ToTask(id), nullptr) << "task " << id;
    std::set<int> ids;
    for (const TaskConfig::Task& task : tasks.list) {
        EXPECT_TRUE(ids.insert(task.id).second) << "task " << task.id << " is shadowed by an earlier row";
        EXPECT_GT(task.target, 0) << "task " << task.id;
        EXPECT_GT(task.awardsNum, 0) << "task " << task.id;
    }
}

TEST_F(ShippedConfig, MultiStepOfferNamesItsBigAwardAfterTheLastStep) {
    ASSERT_GE(config->processTaskAwardsConfig.size(), offerWindowSteps + 1);
    for (const ProcessTaskAwardsConfig& step : config->processTaskAwardsConfig) EXPECT_GT(step.awardNum, 0);
}

TEST_F(ShippedConfig, GiftCardsMatchThePrizeBarAndTheirStagesCanBeFinished) {
    const CardExchange& cards = config->cardExchange;
    ASSERT_FALSE(cards.ExchangeNum.empty());
    for (std::size_t i = 0; i < cards.ExchangeNum.size(); ++i)
        EXPECT_EQ(cards.ExchangeNum[i], firstMarkedAmount + markerStep * static_cast<int>(i)) << "amount " << i;
    EXPECT_LE(cards.ExchangeNum.back(), prizeBarEnd);

    for (int value : {cards.adNum1, cards.adDay1, cards.adNum2, cards.adDay2}) EXPECT_GE(value, 0);
    EXPECT_LE(cards.adDay1 + cards.adDay2, longestCountdownDays);
    // A stage asking for videos with no days to watch them fails at once.
    ASSERT_GT(cards.adDay1, 0);
    ASSERT_GT(cards.adDay2, 0);
    EXPECT_LE(double(cards.adNum1) / cards.adDay1, mostVideosPerDay);
    int lastVerifying = cards.adNum2 + extraVideosPerAmount * static_cast<int>(cards.ExchangeNum.size() - 1);
    EXPECT_LE(double(lastVerifying) / cards.adDay2, mostVideosPerDay) << "the biggest card";
}

TEST_F(ShippedConfig, BoostsAndPrizesArePositive) {
    const TreeLogicData& tree = config->treeData;
    EXPECT_GT(tree.rainClickCount, 0);
    EXPECT_GT(tree.rainSec, 0);
    EXPECT_GT(tree.feedSec, 0);
    EXPECT_GE(tree.feedMultiple, 1);

    const PrizeExchange& prizes = config->prizeExchange;
    EXPECT_GT(prizes.ps, 0);
    EXPECT_GT(prizes.Iphone, 0);
    EXPECT_GT(prizes._switch, 0);
    // Cheaper than its payout, the wheel would print money.
    EXPECT_GE(prizes.rotarytableNeedMoney, wheelFairPayout);
}

struct Pace {
    int daysToFirstCard = 0; // 0: not within a year
    double afterFirstSession = 0;
};

// The tuning's yardstick, a steady player: two 15-minute sessions a day at 4
// taps a second, every video the tree asks for watched, a check-in every day,
// tasks collected as they fill. Offers pay the middle of their range; task
// slots pay the catalogue's average rate per video.
Pace SteadyPlayer(const GameConfig& config) {
    constexpr double sessionSeconds = 15 * 60;
    constexpr int sessionsPerDay = 2;
    constexpr double tenTapsSeconds = 2.5;
    constexpr double prizeWindowSeconds = 3;
    constexpr double videoSeconds = 32;
    constexpr int taskSlots = 5;

    double targets = 0, awards = 0;
    int drawable = 0;
    for (int id = 1; id < static_cast<int>(config.taskConfig.list.size()); ++id) {
        const TaskConfig::Task* task = ConfigExtension::ToTask(id);
        if (!task) continue; // reported by the catalogue test
        targets += task->target;
        awards += task->awardsNum;
        ++drawable;
    }
    const double taskCashPerVideo = targets > 0 ? taskSlots * awards / targets : 0;
    const double tasksPerVideo = targets > 0 ? taskSlots * drawable / targets : 0;
    const double firstCard = config.cardExchange.ExchangeNum.front();

    Pace pace;
    double cash = 0, tasksDone = 0;
    int checkIns = 0;
    auto watch = [&] {
        cash += taskCashPerVideo;
        tasksDone += tasksPerVideo;
        if (tasksDone >= config.taskConfig.needAwardsNum) {
            tasksDone -= config.taskConfig.needAwardsNum;
            cash += taskBigAward;
        }
        return videoSeconds;
    };
    auto offerRow = [&](double balance) -> const ADProduct& {
        for (const ADProduct& row : config.aDProduct)
            if (row.currMoneyRange.x <= balance && balance < row.currMoneyRange.y) return row;
        return config.aDProduct.back();
    };
    for (int day = 1; day <= 365; ++day) {
        for (int session = 0; session < sessionsPerDay; ++session) {
            double seconds = 0;
            if (session == 0) {
                if (checkIns > 0) seconds += watch(); // only the very first check-in is free
                cash += config.dailyCheckConfigs[checkIns % 7].money;
                ++checkIns;
                seconds += prizeWindowSeconds;
            }
            while (seconds < sessionSeconds) {
                if (cash >= firstCard) {
                    pace.daysToFirstCard = day;
                    return pace;
                }
                const ADProduct& row = offerRow(cash);
                cash += (double(row.productRange.x) + row.productRange.y) / 2;
                seconds += tenTapsSeconds + prizeWindowSeconds;
                if (row.needPlayAD > 0) seconds += watch();
            }
            if (day == 1 && session == 0) pace.afterFirstSession = cash;
        }
    }
    return pace;
}

// Pleasant means: the first session gets a good way toward the first gift card,
// and the card itself takes a week or two of daily play.
TEST_F(ShippedConfig, SteadyPlayerReachesTheFirstGiftCardInOneToThreeWeeks) {
    ASSERT_FALSE(config->aDProduct.empty());
    ASSERT_EQ(config->dailyCheckConfigs.size(), 7u);
    ASSERT_GE(config->taskConfig.list.size(), 2u);
    ASSERT_GT(config->taskConfig.needAwardsNum, 0);
    ASSERT_FALSE(config->cardExchange.ExchangeNum.empty());
    const double firstCard = config->cardExchange.ExchangeNum.front();

    Pace pace = SteadyPlayer(*config);
    EXPECT_GE(pace.afterFirstSession, 0.25 * firstCard) << "the first session should hook";
    EXPECT_LE(pace.afterFirstSession, 0.75 * firstCard) << "the first session should not nearly finish the card";
    EXPECT_GE(pace.daysToFirstCard, 7);
    EXPECT_LE(pace.daysToFirstCard, 21);
    EXPECT_NE(pace.daysToFirstCard, 0) << "not reached within a year";
}

} // namespace
