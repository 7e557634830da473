/*
 * Checks the lookups by id over the config tables against a small fixture folder. The lookups take
 * no engine argument; they read the assets of the engine that the test fixture builds before each
 * test body. Texts can be fetched as a plain string or as a row, and the tests pin where the two
 * differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Engine.h"
#include "game/core/config/ConfigExtension.h"

namespace {

class ConfigExtensionTest : public ::testing::Test {
protected:
    static engine::EngineOptions SmallFixture() {
        engine::EngineOptions options;
        options.assetsDir = std::string(ZAVREL_TEST_FIXTURES) + "/config/small";
        return options;
    }
    // The test object is built anew for each test, so this engine lives exactly as long as one
    // test.
    engine::Engine engine{SmallFixture()};
};

TEST_F(ConfigExtensionTest, ToMsgTakesTheFirstRowWithTheIdOrNothing) {
    struct Case {
        int id;
        const char* msg;
    };
    const Case cases[] = {
        {3, "first of two"}, // repeated id: the first row shadows the later one
        {5, "only five"},
        {-1, "negative"},
        {0, ""}, // present with an empty text
        {2, ""}, // absent
        {42, ""},
    };
    // Ids 0 and 2 give the same empty string although only 0 has a row, so ToMsg alone cannot show
    // whether an id exists.
    for (const Case& c : cases) EXPECT_EQ(ConfigExtension::ToMsg(c.id), c.msg) << "id " << c.id;
}

TEST_F(ConfigExtensionTest, ToConfigTextDataTellsAnEmptyTextFromAMissingOne) {
    const TextData* repeated = ConfigExtension::ToConfigTextData(3);
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->id, 3);
    EXPECT_EQ(repeated->msg, "first of two");

    const TextData* empty = ConfigExtension::ToConfigTextData(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->msg, "");

    EXPECT_EQ(ConfigExtension::ToConfigTextData(2), nullptr);
}

TEST_F(ConfigExtensionTest, ToTaskTakesTheFirstRowAndFillsUnauthoredKinds) {
    const TaskConfig::Task* first = ConfigExtension::ToTask(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->target, 6);
    EXPECT_DOUBLE_EQ(first->awardsNum, 1.5);
    // The row leaves both kinds out; every task counts videos and pays cash.
    EXPECT_EQ(first->type, 1);
    EXPECT_EQ(first->awardsType, 1);

    const TaskConfig::Task* authored = ConfigExtension::ToTask(7);
    ASSERT_NE(authored, nullptr);
    EXPECT_EQ(authored->type, 3);
    EXPECT_EQ(authored->awardsType, 3);

    EXPECT_EQ(ConfigExtension::ToTask(1), nullptr);
}

} // namespace
