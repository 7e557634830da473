/*
 * Exercises how config records are loaded on first use, handed out again and reported when they
 * cannot be read. Each test builds an engine on a chosen fixture folder, reads through the static
 * accessors and compares addresses, values and the number of error lines. The accessors follow the
 * current engine and its asset root, so the scope of each engine decides which records a read
 * gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/ConfigManager.h"

namespace {

engine::EngineOptions ConfigFixture(const std::string& folder) {
    engine::EngineOptions options;
    options.assetsDir = std::string(ZAVREL_TEST_FIXTURES) + "/config/" + folder;
    return options;
}

// Error lines written while it lives; stderr stays quiet meanwhile.
class ErrorLines {
public:
    ErrorLines() {
        engine::Log::SetEchoToStderr(false);
        id = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.kind == engine::LogKind::Error) lines.push_back(m.text);
        });
    }
    ~ErrorLines() {
        engine::Log::RemoveListener(id);
        engine::Log::SetEchoToStderr(true);
    }
    // The registered listener holds this object's address, and a copy's destructor would remove
    // the same listener id a second time.
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    std::vector<std::string> lines;

private:
    engine::Log::ListenerId id = 0;
};

bool Mentions(const std::string& line, const std::string& needle) { return line.find(needle) != std::string::npos; }

TEST(ConfigManager, ReadingBeforeInitLoadsTheAssetsOnTheSpot) {
    engine::Engine engine(ConfigFixture("small"));

    const GameConfig& config = ConfigManager::gameConfig();
    EXPECT_FLOAT_EQ(config.treeData.rainSec, 7.5f);
    EXPECT_EQ(config.treeData.rainClickCount, 3);
    // The public pointer and the accessor must lead to one object, so code using either sees the
    // same record.
    EXPECT_EQ(ConfigManager::dataConfig.get(), &config);
    EXPECT_EQ(&ConfigManager::gameConfig(), &config) << "a loaded asset is handed out again, not reloaded";

    const LanguageConfig& texts = ConfigManager::languageConfig();
    EXPECT_EQ(texts.TextDatas.size(), 5u);
    EXPECT_EQ(ConfigManager::langDataConfig.get(), &texts);
}

// Each run (and each test) has its own engine: what a gone or re-rooted store
// held must not leak into the next one, while what readers took from it stays
// readable (modules keep references for the run).
TEST(ConfigManager, FollowsTheStoreThatOwnsTheAssets) {
    const GameConfig* kept = nullptr;
    const TaskConfig::Task* keptTask = nullptr;
    {
        engine::Engine first(ConfigFixture("small"));
        ConfigManager::Instance().Init();
        // These raw pointers own nothing. The reads after the block work only if something other
        // than the first engine's store keeps the records alive.
        kept = &ConfigManager::gameConfig();
        keptTask = ConfigExtension::ToTask(7);
        ASSERT_FLOAT_EQ(kept->treeData.rainSec, 7.5f);
        ASSERT_NE(keptTask, nullptr);

        // Changing the root of a live store must make the next read load again: the address
        // differs, and id 3, which the small fixture has, now gives an empty text.
        first.Assets().SetRoot(ZAVREL_ASSETS_DIR);
        const GameConfig& shipped = ConfigManager::gameConfig();
        EXPECT_NE(&shipped, kept);
        EXPECT_FALSE(shipped.aDProduct.empty());
        EXPECT_EQ(ConfigExtension::ToMsg(3), "") << "texts come from the new root too";
    }
    engine::Engine second(ConfigFixture("small"));
    EXPECT_FLOAT_EQ(ConfigManager::gameConfig().treeData.rainSec, 7.5f);
    EXPECT_EQ(ConfigManager::languageConfig().TextDatas.size(), 5u);

    EXPECT_FLOAT_EQ(kept->treeData.rainSec, 7.5f) << "an earlier record outlives its store";
    EXPECT_EQ(keptTask->type, 3);
}

TEST(ConfigManager, BrokenAssetsAreReportedOnceAndReadAsEmpty) {
    // Declared before the engine, so it is destroyed after it and also hears errors logged while
    // the engine starts or stops.
    ErrorLines errors;
    engine::Engine engine(ConfigFixture("broken"));

    EXPECT_NO_THROW(ConfigManager::Instance().Init());
    const GameConfig& config = ConfigManager::gameConfig();
    EXPECT_FLOAT_EQ(config.treeData.rainSec, 0) << "nothing of a broken file is kept";
    EXPECT_TRUE(config.aDProduct.empty());
    EXPECT_TRUE(ConfigManager::languageConfig().TextDatas.empty());

    // One line for each broken file, the game config first. Init and the two reads after it could
    // each have logged, so a count of 2 shows that a failed load is remembered.
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_TRUE(Mentions(errors.lines[0], "GameConfig.json")) << errors.lines[0];
    EXPECT_TRUE(Mentions(errors.lines[0], "treeData.rainClickCount")) << errors.lines[0];
    EXPECT_TRUE(Mentions(errors.lines[1], "LanguageConfig.json")) << errors.lines[1];

    EXPECT_EQ(ConfigExtension::ToMsg(1), "");
    EXPECT_EQ(ConfigExtension::ToTask(1), nullptr);
    ConfigManager::gameConfig();
    EXPECT_EQ(errors.lines.size(), 2u) << "later reads neither reload nor report again";
}

TEST(ConfigManager, MissingAssetsAreReportedOnceAndReadAsEmpty) {
    ErrorLines errors;
    {
        engine::Engine engine(ConfigFixture("no-such-folder"));
        ConfigManager::Instance().Init();
        ASSERT_EQ(errors.lines.size(), 2u);
        EXPECT_TRUE(Mentions(errors.lines[0], "\"GameConfig\"")) << errors.lines[0];
        EXPECT_TRUE(Mentions(errors.lines[1], "\"LanguageConfig\"")) << errors.lines[1];

        // Three rounds of two reads give six more chances to log, and the count must stay at the 2
        // from Init.
        for (int read = 0; read < 3; ++read) {
            EXPECT_TRUE(ConfigManager::gameConfig().taskConfig.list.empty());
            EXPECT_EQ(ConfigExtension::ToMsg(2), "");
        }
        EXPECT_EQ(errors.lines.size(), 2u);
    }
    // No engine at all: still an empty record.
    ASSERT_EQ(engine::Engine::Current(), nullptr);
    EXPECT_TRUE(ConfigManager::gameConfig().aDProduct.empty());
    EXPECT_TRUE(ConfigManager::languageConfig().TextDatas.empty());
}

} // namespace
