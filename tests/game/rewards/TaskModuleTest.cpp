/*
 * Tests the rules for tasks that advance with watched videos, pay when collected and are then
 * replaced, together with the big award that grows by one with each collected task. The module
 * works on a player record and a task catalogue handed to it by pointer, so the tests set up
 * progress by writing to the record and read results from the same place. The first group runs on
 * the shipped configuration, the second on small fixture catalogues that hold unusual values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "game/core/config/ConfigManager.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"
#include "game/rewards/rules/TaskModule.h"
#include "support/TestWorld.h"

namespace {

// Tasks look themselves up through the shipped configuration, so these run
// in a test world with the real assets.
class TaskModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = &ConfigManager::gameConfig().taskConfig;
        module.Init({&data, config});
    }
    // Finds the catalogue entry behind a slot. It throws if there is none, which the test
    // framework reports as a failure, so callers can use the reference without a check.
    const TaskConfig::Task& TaskIn(int slot) const {
        for (const auto& t : config->list)
            if (t.id == data.taskIdList[slot]) return t;
        throw std::logic_error("slot without a catalogue task");
    }

    // Declared first so that it is built before the other members and destroyed after them; SetUp
    // needs its assets for the configuration.
    testsupport::TestWorld world;
    PlayerData data;
    const TaskConfig* config = nullptr;
    TaskModule module;
};

TEST_F(TaskModuleTest, FreshRecordTakesTheFirstFiveTasks) {
    ASSERT_EQ(data.taskIdList.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(data.taskIdList[i], config->list[i].id);
        EXPECT_EQ(data.taskProcess[i], 0);
    }
    EXPECT_EQ(data.awardsProcess, 0);
    // A record that has tasks keeps them.
    data.taskIdList = {3, 3, 3, 3, 3};
    // A second module on the same record plays the part of a later start. The repeated id 3 shows
    // that the list is taken as it is, duplicates included.
    TaskModule again;
    again.Init({&data, config});
    EXPECT_EQ(data.taskIdList, (std::vector<int>{3, 3, 3, 3, 3}));
}

TEST_F(TaskModuleTest, VideosAdvanceEverySlotUpToItsTarget) {
    const int target0 = TaskIn(0).target;
    // Three videos more than slot 0 needs. If its target were 2, five videos would leave it at 2,
    // while a slot with target 8 would stand at 5.
    for (int i = 0; i < target0 + 3; ++i) module.AddCompleteTaskProcess(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(data.taskProcess[i], std::min(target0 + 3, TaskIn(i).target));
    EXPECT_TRUE(module.CanCompleteTask(0));
    EXPECT_FALSE(module.CanCompleteTask(5)) << "no sixth slot";
    EXPECT_FALSE(module.CanCompleteTask(-1));
}

TEST_F(TaskModuleTest, CollectingPaysDrawsANewTaskAndAdvancesTheBigAward) {
    // Writes the progress directly, which spares the videos and leaves the other slots unfinished.
    data.taskProcess[2] = TaskIn(2).target;
    const double award = TaskIn(2).awardsNum;
    module.Complete(2);
    EXPECT_DOUBLE_EQ(data.money, award);
    EXPECT_EQ(data.taskProcess[2], 0);
    // The draw starts at id 1, so the first id, 0, is not handed out again here.
    EXPECT_GE(data.taskIdList[2], 1);
    EXPECT_LE(data.taskIdList[2], static_cast<int>(config->list.size()) - 1);
    EXPECT_EQ(data.awardsProcess, 1);
}

TEST_F(TaskModuleTest, BigAwardCapsAndPays) {
    // One step more than needed, so that the cap is really tested and not just reached.
    for (int i = 0; i < config->needAwardsNum + 1; ++i) module.AddCompleteBigAwardsTaskProcess();
    EXPECT_EQ(data.awardsProcess, config->needAwardsNum);
    EXPECT_TRUE(module.CanCompleteBigAwardsTask());
    module.CompleteBigAwards();
    EXPECT_DOUBLE_EQ(data.money, 999.99);
    EXPECT_EQ(data.awardsProcess, 0);
    EXPECT_FALSE(module.CanCompleteBigAwardsTask());
}

TEST_F(TaskModuleTest, UnknownTaskIdIsLeftAloneNotFatal) {
    // An id that is not in the catalogue. Its slot must neither advance nor be collectable, and it
    // must not keep the other slots from advancing.
    data.taskIdList[4] = 100000;
    module.AddCompleteTaskProcess(2);
    EXPECT_EQ(data.taskProcess[4], 0);
    EXPECT_EQ(data.taskProcess[0], std::min(2, TaskIn(0).target));
    EXPECT_FALSE(module.CanCompleteTask(4));
}

} // namespace

namespace {

std::string ConfigFixture(const std::string& name) { return std::string(ZAVREL_TEST_FIXTURES) + "/config/" + name; }

// A requirement of zero or less would pay on every tap; such a task or big
// award cannot be collected and the configuration error is logged.
TEST(TaskModuleConfigTest, NonPositiveRequirementsAreRefused) {
    for (auto [fixture, requirement] : {std::pair{"tasks-zero", 0}, std::pair{"tasks-negative", -3}}) {
        SCOPED_TRACE(fixture);
        testsupport::TestWorld world(ConfigFixture(fixture));
        PlayerData data;
        TaskModule module;
        module.Init({&data, &ConfigManager::gameConfig().taskConfig});
        // Enough progress to meet a requirement of 0 or -3 in a plain comparison, so the refusal
        // must come from the check of the requirement itself. Task 0 needs no such help, as its
        // progress of 0 already meets both.
        data.awardsProcess = 5;

        EXPECT_FALSE(module.CanCompleteTask(0));
        EXPECT_FALSE(module.CanCompleteBigAwardsTask());
        EXPECT_TRUE(world.Logged("task 0 has a target of " + std::to_string(requirement), engine::LogKind::Error));
        EXPECT_TRUE(world.Logged("needAwardsNum is " + std::to_string(requirement), engine::LogKind::Error));
    }
}

// New tasks come from the ids the catalogue really has, from 1 up; with none
// the slot keeps its task rather than taking an id that names nothing.
TEST(TaskModuleConfigTest, NewTasksAreDrawnAmongExistingIds) {
    struct Case {
        const char* fixture;
        std::vector<int> allowed;
    };
    // With the sparse catalogue only 5 and 9 exist, so a draw from a plain range could hit a gap
    // such as 6. With the single task 0 there is nothing to draw from 1 up, and the slot has to
    // keep 0.
    for (const Case& c : {Case{"tasks-sparse", {5, 9}}, Case{"tasks-single", {0}}, Case{"tasks-one", {3}}}) {
        SCOPED_TRACE(c.fixture);
        testsupport::TestWorld world(ConfigFixture(c.fixture));
        const TaskConfig& config = ConfigManager::gameConfig().taskConfig;
        PlayerData data;
        TaskModule module;
        module.Init({&data, &config});
        // Repeated because the draw is random: one round could hit a valid id by luck. The modulo
        // walks round the slots of the record, however many there are.
        for (int round = 0; round < 20; ++round) {
            const int slot = round % static_cast<int>(data.taskIdList.size());
            module.Complete(slot);
            const int id = data.taskIdList[slot];
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), id), c.allowed.end()) << id;
        }
    }
}

} // namespace
